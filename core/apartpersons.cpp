// SPDX-License-Identifier: LGPL-2.1-or-later
#include "apartpersons_p.h"

#include "apartstore.h"
#include "personmanager.h"

namespace Amicor
{

ApartPersons ApartPersons::current()
{
    ApartPersons persons;
    const QMultiHash<QString, QString> marks = ApartStore::instance()->allApart();
    if (marks.isEmpty())
        return persons;

    PersonManager *merges = PersonManager::instance();
    QHash<QString, QString> personOf;
    // A contact that was never merged is a person of its own, under its contact URI.
    const auto person = [&](const QString &contactUri) -> QString {
        auto it = personOf.constFind(contactUri);
        if (it == personOf.cend()) {
            const QString merged = merges->personUriForContact(contactUri);
            it = personOf.insert(contactUri, merged.isEmpty() ? contactUri : merged);
        }
        return *it;
    };
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const QString first = person(it.key());
        const QString second = person(it.value());
        persons.m_partners[first].insert(second);
        persons.m_partners[second].insert(first);
    }
    return persons;
}

bool ApartPersons::areApart(const QString &personUri, const QString &otherPersonUri) const
{
    const auto it = m_partners.constFind(personUri);
    return it != m_partners.cend() && it->contains(otherPersonUri);
}

std::pair<QString, QString> ApartPersons::apartPairIn(const QSet<QString> &group) const
{
    for (const QString &member : group) {
        const auto it = m_partners.constFind(member);
        if (it == m_partners.cend())
            continue;
        for (const QString &partner : *it) {
            // Contacts of one person marked apart are that person's own conflict, not this group's.
            if (partner != member && group.contains(partner))
                return {member, partner};
        }
    }
    return {};
}

} // namespace Amicor
