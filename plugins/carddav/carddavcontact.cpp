// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcontact.h"

#include <carddavengine_p.h>

// Routes a write of the vCard property to the engine singleton as an edit named by the contact's
// URI; other keys are refused.
CardDavContact::CardDavContact(const QString &uri, const VxContacts::Addressee &entry)
    : VCardContact(entry, uri)
{
}

CardDavContact::~CardDavContact() = default;

bool CardDavContact::setPropertyValue(const QString &key, const QVariant &value)
{
    if (key != Amicor::AbstractContact::VCardProperty)
        return false;
    return CardDavEngine::instance()->changeCard(uri(), value.toByteArray());
}
