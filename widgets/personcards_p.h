// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It may change from version to version without notice.

#include <contactcard.h>

#include <QtCore/QList>
#include <QtCore/QStringList>

namespace Amicor
{
// The card of one contact of a person, as its source holds it now.
struct PersonCard {
    QString contactUri;
    ContactCard card; // null for a contact without a "vcard" property
    bool editable = false;
};

// The cards of \a contactUris, in their order; contacts no source knows are left out.
QList<PersonCard> cardsOf(const QStringList &contactUris);
} // namespace Amicor
