// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <abstracteditablecontact.h>
#include <addressee.h>

#include <QtCore/QUrl>

/*!
    The contact of one vCard file: answers the property keys from the file's parsed
    entry. Writing "vcard" replaces the file; the entry itself changes only when the
    folder monitor reads the file again and calls setEntry(), so that every holder of
    the contact sees the new values at the same moment the monitor announces them.
*/
class VCardContact : public Amicor::AbstractEditableContact
{
public:
    VCardContact(const VxContacts::Addressee &entry, const QUrl &location);
    ~VCardContact() override;

    QVariant propertyValue(const QString &key) const override;
    bool setPropertyValue(const QString &key, const QVariant &value) override;

    VxContacts::Addressee entry() const { return m_entry; }
    void setEntry(const VxContacts::Addressee &entry) { m_entry = entry; }

    //! The file, as a local-file URL.
    QUrl location() const { return m_location; }
    void setLocation(const QUrl &location) { m_location = location; }

private:
    QVariant name() const;

    VxContacts::Addressee m_entry;
    QUrl m_location;
};
