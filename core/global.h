// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include <QtCore/QStringList>

namespace Amicor
{
//! The prefix of every person URI that the merge store hands out: "amicor://", followed by the person's number.
AMICORCORE_EXPORT QString personUriPrefix();
//! True when \a uri names a person of the merge store (it begins with personUriPrefix()) rather than a contact.
AMICORCORE_EXPORT bool isPersonUri(const QString &uri);
/*!
    A new avatar URL for the person or contact \a personUri, as the QML image provider
    "amicor-avatar" reads it: "image://amicor-avatar/" + the URI's UTF-8 in Base64 + "#" +
    a random number, so that every call gives another URL and an image element asks again.
*/
AMICORCORE_EXPORT QString avatarImageUrl(const QString &personUri);
//! The icon-theme name for a presence string ("available" gives "user-online"; unknown strings "user-offline").
AMICORCORE_EXPORT QString iconNameForPresenceString(const QString &presenceName);
//! A sort rank for a presence string, 0 (most reachable) to 7 (unrecognised).
AMICORCORE_EXPORT int presenceSortPriority(const QString &presenceName);
//! Merges \a uris through the process-wide merge store (GUI thread); the person URI, or empty when nothing was merged.
[[nodiscard]] AMICORCORE_EXPORT QString mergeContacts(const QStringList &uris);
//! Unmerges \a uri through the process-wide merge store (GUI thread); false when the store could not write.
[[nodiscard]] AMICORCORE_EXPORT bool unmergeContact(const QString &uri);
}
