// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcontact.h"

#include <carddaveditjob.h>
#include <carddavengine_p.h>

#include <vcardconverter.h>

namespace
{
// The cached text of the card \a uri. A contact may outlive the engine, at the process's end.
QByteArray cachedText(const QString &uri)
{
    const CardDavEngine *engine = CardDavEngine::existingInstance();
    return engine ? engine->cachedCard(uri) : QByteArray();
}
} // namespace

CardDavContact::CardDavContact(const QString &uri, const VCardSummary &summary)
    : VCardContact(summary, uri)
{
}

CardDavContact::~CardDavContact() = default;

VxContacts::Addressee CardDavContact::parse(const QByteArray &vcard)
{
    return VxContacts::VCardConverter().parseVCard(vcard);
}

std::optional<VxContacts::Addressee> CardDavContact::readEntry(QByteArray *text) const
{
    const QByteArray card = cachedText(uri());
    if (card.isEmpty())
        return std::nullopt; // gone from the cache meanwhile: the monitor's cardRemoved follows
    if (text)
        *text = card;
    return parse(card);
}

QVariant CardDavContact::propertyValue(const QString &key) const
{
    // The cached text as it is, without the parse readEntry() would add.
    if (key == Amicor::AbstractContact::VCardTextProperty) {
        const QByteArray text = cachedText(uri());
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return VCardContact::propertyValue(key);
}

bool CardDavContact::setPropertyValue(const QString &key, const QVariant &value)
{
    const QByteArray vcard = value.toByteArray();
    if (key != Amicor::AbstractContact::VCardProperty || vcard.isEmpty() || !CardDavEngine::instance()->canEdit(uri()))
        return false;
    Amicor::CardDavEditJob::changeCard(uri(), vcard)->start();
    return true;
}
