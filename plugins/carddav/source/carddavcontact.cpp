// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcontact.h"

#include <carddaveditjob.h>
#include <carddavengine_p.h>

CardDavContact::CardDavContact(const QString &uri, const VxContacts::Addressee &entry)
    : VCardContact(entry, uri)
{
}

CardDavContact::~CardDavContact() = default;

QVariant CardDavContact::propertyValue(const QString &key) const
{
    // The vCard-folder card reads its file for this; a CardDAV card's text is in the cache.
    if (key == Amicor::AbstractContact::VCardTextProperty) {
        const QByteArray text = CardDavEngine::instance()->cachedCard(uri());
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
