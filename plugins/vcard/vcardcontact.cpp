// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontact.h"

#include <vcardconverter.h>
#include <vxlocalizedstring.h>

#include <QtCore/QSaveFile>
#include <QtGui/QImage>

using Amicor::AbstractContact;

VCardContact::VCardContact(const VxContacts::Addressee &entry, const QUrl &location)
    : m_entry(entry)
    , m_location(location)
{
}

VCardContact::~VCardContact() = default;

QVariant VCardContact::propertyValue(const QString &key) const
{
    if (key == AbstractContact::NameProperty)
        return name();
    if (key == AbstractContact::EmailProperty)
        return m_entry.preferredEmail();
    if (key == AbstractContact::AllEmailsProperty)
        return m_entry.emails();
    if (key == AbstractContact::PictureProperty)
        return QVariant::fromValue(m_entry.photo().data()); // decoded here, on demand, never kept
    if (key == AbstractContact::AllPhoneNumbersProperty) {
        const VxContacts::PhoneNumber::List numbers = m_entry.phoneNumbers();
        QVariantList values;
        values.reserve(numbers.size());
        for (const VxContacts::PhoneNumber &number : numbers)
            values.append(number.number());
        return values;
    }
    if (key == AbstractContact::PhoneNumberProperty) {
        const VxContacts::PhoneNumber::List numbers = m_entry.phoneNumbers();
        return numbers.isEmpty() ? QVariant() : QVariant(numbers.constFirst().number());
    }
    if (key == AbstractContact::VCardProperty)
        return VxContacts::VCardConverter().createVCard(m_entry, VxContacts::VCardConverter::v3_0);
    return {};
}

bool VCardContact::setPropertyValue(const QString &key, const QVariant &value)
{
    if (key != AbstractContact::VCardProperty)
        return false;

    // Written aside and renamed over the old file, so that a failed write (a full disk)
    // leaves the previous card intact instead of a truncated one. Where no file can be
    // made beside it, the card is overwritten in place.
    QSaveFile file(m_location.toLocalFile());
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = value.toByteArray();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QVariant VCardContact::name() const
{
    const QString realName = m_entry.realName();
    if (!realName.isEmpty())
        return realName;

    const QString given = m_entry.givenName();
    const QString family = m_entry.familyName();
    if (!given.isEmpty() && !family.isEmpty())
        return vxi18ndc("amicorvcard", "given-name family-name", "%1 %2").subs(given).subs(family).toString();
    if (!given.isEmpty())
        return given;
    if (!family.isEmpty())
        return family;

    const QString email = m_entry.preferredEmail();
    if (!email.isEmpty())
        return email;

    const VxContacts::PhoneNumber::List numbers = m_entry.phoneNumbers();
    if (!numbers.isEmpty())
        return numbers.constFirst().number();
    return {};
}
