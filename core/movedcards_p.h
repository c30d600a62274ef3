// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Not public API: the persons model follows a moved card folder with it.

#include "amicorcore_export.h"

#include <abstractcontact.h>

#include <QtCore/QMap>
#include <QtCore/QString>

namespace Amicor
{
/*!
    Stored merges and marks name vCard cards by the absolute path of the card folder they
    were made in; once the data folder is copied or moved (to a new machine, or used through
    --data-dir on a copy), the same cards sit below another folder. Every stored card URI that
    names none of \a contacts is re-pointed, in the merge store and the apart store, to the
    loaded card with the same path below "amicorvcard/", if no merge holds that card yet.
    Returns how many were re-pointed. Runs on the stores' thread.
*/
AMICORCORE_EXPORT int followMovedCards(const QMap<QString, AbstractContact::Ptr> &contacts);
} // namespace Amicor
