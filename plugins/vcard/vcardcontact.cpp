// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontact.h"

#include "amicorvcard.h"
#include "vcardcardkeys.h"
#include "vcardfile.h"
#include "vcardfolderfile.h"

#include <vcardconverter.h>
#include <vxtranslatabletext.h>

#include <QtGui/QImage>

using Amicor::AbstractContact;

VCardContact::VCardContact(const VxContacts::Addressee &entry, const QString &uri, const QString &cardKey)
    : m_entry(entry)
    , m_uri(uri)
    , m_cardKey(cardKey)
{
}

QString VCardContact::path() const
{
    return AmicorVCard::pathOf(m_uri, m_cardKey);
}

VCardContact::~VCardContact() = default;

QVariant VCardContact::propertyValue(const QString &key) const
{
    if (key == AbstractContact::NameProperty)
        return name();
    if (key == AbstractContact::EmailProperty) {
        const QString email = m_entry.preferredEmail();
        return email.isEmpty() ? QVariant() : QVariant(email);
    }
    if (key == AbstractContact::AllEmailsProperty)
        return m_entry.emails();
    if (key == AbstractContact::PictureProperty) {
        const QImage image = m_entry.photo().data(); // decoded here, on demand, never kept
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (key == AbstractContact::AllPhoneNumbersProperty) {
        const VxContacts::PhoneNumber::List numbers = m_entry.phoneNumbers();
        QVariantList values;
        values.reserve(numbers.size());
        for (const VxContacts::PhoneNumber &number : numbers)
            values.append(shownNumber(number));
        return values;
    }
    if (key == AbstractContact::PhoneNumberProperty) {
        const VxContacts::PhoneNumber::List numbers = m_entry.phoneNumbers();
        return numbers.isEmpty() ? QVariant() : QVariant(shownNumber(numbers.constFirst()));
    }
    if (key == AbstractContact::VCardProperty)
        return VxContacts::VCardConverter().createVCard(m_entry, VxContacts::VCardConverter::VCard30);
    return {};
}

bool VCardContact::setPropertyValue(const QString &key, const QVariant &value)
{
    if (key != AbstractContact::VCardProperty)
        return false;

    // Written aside and renamed over the old file, through a descriptor of its folder
    // (see VCardFolderFile): a failed write leaves the previous file intact. A file of
    // one card is replaced as a whole; in an export only this card's text is.
    const QByteArray text = value.toByteArray();
    const VCardFolderFile file(path());
    QByteArray content;
    if (file.read(content) != VCardFolderFile::ReadResult::Read)
        return m_cardKey.isEmpty() && (file.replace(text) || file.create(text));
    const std::optional<QList<VCardFile::Card>> parsed = VCardFile::cards(content);
    if (!parsed)
        return false;
    const QList<VCardFile::Card> &cards = *parsed;
    const QString filePath = path();
    if (cards.isEmpty())
        return m_cardKey.isEmpty() && file.replace(text);
    const qsizetype index = VCardCardKeys::instance().indexOf(filePath, cards, m_cardKey);
    if (index < 0 || !file.replace(cards.size() < 2 ? text : VCardFile::replaced(content, cards, index, text)))
        return false;
    // However much the edit changed, the card stays the one this contact names.
    const std::optional<QList<VCardFile::Card>> written = VCardFile::cards(text);
    if (written && written->size() == 1)
        VCardCardKeys::instance().noteWritten(filePath, m_cardKey, written->constFirst().entry);
    return true;
}

QString VCardContact::shownNumber(const VxContacts::PhoneNumber &number)
{
    const QString parameters = number.uriParameters();
    return parameters.isEmpty() ? number.number() : number.number() + QLatin1Char(';') + parameters;
}

QVariant VCardContact::name() const
{
    const QString realName = m_entry.realName();
    if (!realName.isEmpty())
        return realName;

    const QString given = m_entry.givenName();
    const QString family = m_entry.familyName();
    if (!given.isEmpty() && !family.isEmpty())
        return vxTranslatableInContext("amicorvcard", "given-name family-name", "%1 %2").subs(given).subs(family).toString();
    if (!given.isEmpty())
        return given;
    if (!family.isEmpty())
        return family;

    const QString email = m_entry.preferredEmail();
    if (!email.isEmpty())
        return email;

    const VxContacts::PhoneNumber::List numbers = m_entry.phoneNumbers();
    if (!numbers.isEmpty())
        return shownNumber(numbers.constFirst());
    return {};
}
