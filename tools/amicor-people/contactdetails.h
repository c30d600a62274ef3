// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <addressee.h>

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QStringList>

/*!
    The fields of a contact beyond name, e-mail and phone: organisation, title, addresses,
    notes, nicknames, IM addresses, URLs and birthday, read from the contact's parsed card
    (see ContactEntry). A contact without one has none of them.
*/
class ContactDetails
{
public:
    explicit ContactDetails(const VxContacts::Addressee &entry);

    //! Every field, empty ones as null or an empty list.
    QJsonObject toJson() const;
    //! Label and value of every field that has a value, a line per value.
    QList<QPair<QString, QString>> lines() const;

private:
    struct Field {
        const char *key;
        const char *label;
        QStringList values;
        bool single;
    };
    QList<Field> m_fields;
};
