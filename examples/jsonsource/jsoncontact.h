// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <Amicor/abstractcontact.h>

#include <QtCore/QJsonObject>

/*!
    One contact of the JSON file: an object such as
    { "id": "ada", "name": "Ada Lovelace", "emails": ["ada@example.org"], "phoneNumbers": ["+44 20 7946 0001"] }.

    The monitor changes a contact in place when the file changes (setData()), so that
    everybody holding it sees the new values.
*/
class JsonContact : public Amicor::AbstractContact
{
public:
    explicit JsonContact(const QJsonObject &data);

    QVariant propertyValue(const QString &key) const override;

    QJsonObject data() const { return m_data; }
    void setData(const QJsonObject &data) { m_data = data; }

private:
    QJsonObject m_data;
};
