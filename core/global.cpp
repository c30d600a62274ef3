// SPDX-License-Identifier: LGPL-2.1-or-later
#include "global.h"

#include "personmanager.h"

#include <QtCore/QRandomGenerator>

namespace
{
// The presence strings a contact may answer for "presence", with their icon-theme names
// and sort ranks. Lower ranks are more reachable; anything else ranks after them all.
struct Presence {
    QLatin1String name;
    QLatin1String iconName;
    int rank;
};

constexpr Presence s_presences[] = {
    {QLatin1String("available"), QLatin1String("user-online"), 0},
    {QLatin1String("busy"), QLatin1String("user-busy"), 1},
    {QLatin1String("dnd"), QLatin1String("user-busy"), 1},
    {QLatin1String("hidden"), QLatin1String("user-invisible"), 2},
    {QLatin1String("away"), QLatin1String("user-away"), 3},
    {QLatin1String("xa"), QLatin1String("user-away-extended"), 4},
    {QLatin1String("unknown"), QLatin1String("user-offline"), 5},
    {QLatin1String("offline"), QLatin1String("user-offline"), 6},
};

constexpr Presence s_unrecognised = {QLatin1String(), QLatin1String("user-offline"), 7};

// Exact and case-sensitive. Comparing with a QLatin1String tests the length first, so
// only one or two rows ever get their characters compared.
const Presence &presenceOf(const QString &presenceName)
{
    for (const Presence &presence : s_presences) {
        if (presenceName == presence.name)
            return presence;
    }
    return s_unrecognised;
}
} // namespace

QString Amicor::iconNameForPresenceString(const QString &presenceName)
{
    return presenceOf(presenceName).iconName;
}

int Amicor::presenceSortPriority(const QString &presenceName)
{
    return presenceOf(presenceName).rank;
}

QString Amicor::mergeContacts(const QStringList &uris)
{
    return PersonManager::instance()->mergeContacts(uris);
}

bool Amicor::unmergeContact(const QString &uri)
{
    return PersonManager::instance()->unmergeContact(uri);
}

QString Amicor::personUriPrefix()
{
    return QStringLiteral("amicor://");
}

bool Amicor::isPersonUri(const QString &uri)
{
    return uri.startsWith(personUriPrefix());
}

QString Amicor::avatarImageUrl(const QString &personUri)
{
    return QLatin1String("image://amicor-avatar/") + QString::fromLatin1(personUri.toUtf8().toBase64()) + QLatin1Char('#')
        + QString::number(QRandomGenerator::system()->generate());
}
