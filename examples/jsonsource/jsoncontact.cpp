// SPDX-License-Identifier: LGPL-2.1-or-later
#include "jsoncontact.h"

#include <QtCore/QJsonArray>

JsonContact::JsonContact(const QJsonObject &data)
    : m_data(data)
{
}

QVariant JsonContact::propertyValue(const QString &key) const
{
    // A property the contact lacks is an invalid QVariant, never an empty string: the
    // merged person takes the first valid value among its contacts.
    const auto text = [this](const QString &field) {
        const QJsonValue value = m_data.value(field);
        return value.isString() ? QVariant(value.toString()) : QVariant();
    };
    const auto list = [this](const QString &field) {
        const QJsonArray array = m_data.value(field).toArray();
        return array.isEmpty() ? QVariant() : QVariant(array.toVariantList());
    };
    const auto first = [this](const QString &field) {
        const QJsonValue value = m_data.value(field).toArray().at(0); // Undefined when empty
        return value.isString() ? QVariant(value.toString()) : QVariant();
    };

    if (key == NameProperty)
        return text(QStringLiteral("name"));
    if (key == EmailProperty)
        return first(QStringLiteral("emails"));
    if (key == AllEmailsProperty)
        return list(QStringLiteral("emails"));
    if (key == PhoneNumberProperty)
        return first(QStringLiteral("phoneNumbers"));
    if (key == AllPhoneNumbersProperty)
        return list(QStringLiteral("phoneNumbers"));
    return {};
}
