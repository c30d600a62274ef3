// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicategroups.h"

#include "peopletool.h"
#include "personaddress.h"

#include <apartstore.h>

#include <match.h>
#include <personsmodel.h>

#include <QtCore/QHash>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>
#include <numeric>

using namespace Amicor;

namespace
{
// Runs the duplicates finder as a blocking call and turns its groups into lists ready to show.
// find() waits in a local event loop until the finder reports or this timeout ends the wait, then
// passes the result to fromFinder(), which ranks the members, fills the parallel lists of each
// group and orders the groups. apartPair() works on a finished group and asks the apart store
// about the contacts behind its members.
constexpr int s_searchTimeoutMs = 600000;

QString uriOf(const QModelIndex &person)
{
    return person.data(PersonsModel::PersonUriRole).toString();
}
}

std::pair<QString, QString> DuplicateGroup::apartPair() const
{
    const ApartStore *store = ApartStore::instance();
    const QStringList uris = personUris();
    // Each pair of members is tried once, in member order: for three members (0,1), (0,2), (1,2).
    // The first pair with a marked contact on both sides is returned.
    for (qsizetype i = 0; i < uris.size(); ++i) {
        const QStringList contacts = PersonAddress::contactsOf(uris.at(i));
        for (qsizetype j = i + 1; j < uris.size(); ++j) {
            const QStringList others = PersonAddress::contactsOf(uris.at(j));
            for (const QString &contact : contacts) {
                if (std::any_of(others.cbegin(), others.cend(), [&](const QString &other) { return store->isApart(contact, other); }))
                    return {uris.at(i), uris.at(j)};
            }
        }
    }
    return {};
}

bool DuplicateGroup::find(PersonsModel *model, const DuplicateRules &rules, QList<DuplicateGroup> *groups, QString *error)
{
    // A guarded pointer, because the finder may be deleted while the loop runs; it is then null
    // when the timeout branch looks at it.
    QPointer<DuplicatesFinder> finder = new DuplicatesFinder(model);
    finder->setRules(rules.rules);
    finder->setPhoneRegion(rules.phoneRegion);
    QList<DuplicatesFinder::Group> found;
    bool done = false;
    QEventLoop loop;
    // The loop is the connection's context, so the connection ends with this call and a late
    // result can't write to the locals captured here.
    QObject::connect(finder, &VxJob::result, &loop, [&] {
        found = finder->groups();
        done = true;
        loop.quit();
    });
    finder->start();
    QTimer::singleShot(s_searchTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop ends for a result and for the timeout alike; only this flag tells them apart, as an
    // empty list is a valid result.
    if (!done) {
        *error = QStringLiteral("the search for duplicates did not end within %1 s").arg(s_searchTimeoutMs / 1000);
        if (finder && !finder->kill())
            *error += QStringLiteral(" and could not be stopped");
        return false;
    }
    *groups = fromFinder(found);
    return true;
}

QList<DuplicateGroup> DuplicateGroup::fromFinder(const QList<DuplicatesFinder::Group> &found)
{
    // All members are ranked in one sort by name, then URI, whose keys are made once a
    // member (on the pool): members and groups then sort by rank.
    QList<QPair<QModelIndex, QString>> members;
    QStringList names;
    int rows = 0;
    for (const DuplicatesFinder::Group &group : found) {
        for (const QPersistentModelIndex &member : group.members) {
            members.append({member, uriOf(member)});
            names.append(member.data().toString());
            rows = std::max(rows, member.row() + 1);
        }
    }
    // Indexed by model row, so it reaches up to the highest row in use: members in rows 2 and 7
    // give eight entries, six of which stay -1 and are never read.
    QList<int> rankOfRow(rows, -1);
    int rank = 0;
    for (const QModelIndex &member : PeopleTool::sortedByName(members, names))
        rankOfRow[member.row()] = rank++;

    // Most members share a few lists of reasons: their texts are made once a list.
    QHash<QList<Match::MatchReason>, QStringList> textsOfReasons;
    const auto textsOf = [&textsOfReasons](const QList<Match::MatchReason> &reasons) {
        auto texts = textsOfReasons.find(reasons);
        if (texts == textsOfReasons.end()) {
            QStringList made;
            for (Match::MatchReason reason : reasons)
                made.append(Match::reasonText(reason));
            texts = textsOfReasons.insert(reasons, made);
        }
        return *texts;
    };

    QList<DuplicateGroup> groups(found.size());
    // With groups of two and three members, next is 0 and then 2, so member 1 of the second group
    // is entry 3 of members and names.
    qsizetype next = 0; // the first of the group's members in members
    QList<qsizetype> order;
    for (qsizetype g = 0; g < found.size(); ++g) {
        const DuplicatesFinder::Group &group = found.at(g);
        order.resize(group.members.size());
        // Positions are sorted instead of the members, since the same position also selects the
        // member's URI, name and reasons.
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](qsizetype a, qsizetype b) { return rankOfRow.at(group.members.at(a).row()) < rankOfRow.at(group.members.at(b).row()); });
        DuplicateGroup &shown = groups[g];
        shown.members.reserve(order.size());
        shown.uris.reserve(order.size());
        shown.names.reserve(order.size());
        shown.reasons.reserve(order.size());
        for (qsizetype i : std::as_const(order)) {
            shown.members.append(group.members.at(i));
            shown.uris.append(members.at(next + i).second);
            shown.names.append(names.at(next + i));
            shown.reasons.append(textsOf(group.reasons.at(i)));
        }
        next += group.members.size();
    }

    // An order of the groups is sorted, then each group moved once.
    QList<int> firstRank(groups.size());
    // Taken before any group is moved. Members are sorted by now, so the first one has the group's
    // lowest rank; a group must have at least one member.
    for (qsizetype g = 0; g < groups.size(); ++g)
        firstRank[g] = rankOfRow.at(groups.at(g).members.constFirst().row());
    QList<qsizetype> byFirst(groups.size());
    std::iota(byFirst.begin(), byFirst.end(), 0);
    std::sort(byFirst.begin(), byFirst.end(), [&](qsizetype a, qsizetype b) { return firstRank.at(a) < firstRank.at(b); });
    QList<DuplicateGroup> sorted;
    sorted.reserve(groups.size());
    for (qsizetype g : std::as_const(byFirst))
        sorted.append(std::move(groups[g]));
    return sorted;
}
