// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The duplicates finder's groups beside its pairs, and the groups a plain search makes of the pairs.

#include <duplicatesfinder.h>
#include <match.h>
#include <personsmodel.h>

#include <QtCore/QMap>
#include <QtTest/QTest>

#include <algorithm>
#include <utility>

using Reasons = QList<Amicor::Match::MatchReason>;
Q_DECLARE_METATYPE(Reasons)

namespace PersonsTest
{
using namespace Amicor;

// A search over all persons: its pairs and its groups, as rows and reasons.
struct Search {
    QList<Match> matches;
    QList<DuplicatesFinder::Group> groups;
};
inline void searchAll(Amicor::PersonsModel *model, Amicor::DuplicatesFinder::Rules rules, Search *out)
{
    Search &search = *out;
    auto *finder = new DuplicatesFinder(model);
    finder->setRules(rules);
    finder->setPhoneRegion(QStringLiteral("DE"));
    bool done = false;
    // Groups first: they must not need the pairs.
    QObject::connect(finder, &VxJob::result, finder, [&] {
        search.groups = finder->groups();
        search.matches = finder->results();
        done = true;
    });
    finder->start();
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
}

// The rows of each group, and each row's reasons.
using RowGroups = QList<QList<int>>;
using RowReasons = QMap<int, Reasons>;
inline RowGroups rowsOf(const QList<DuplicatesFinder::Group> &groups, RowReasons *reasons)
{
    RowGroups rows;
    for (const DuplicatesFinder::Group &group : groups) {
        QList<int> &members = rows.emplace_back();
        for (qsizetype i = 0; i < group.members.size(); ++i) {
            members.append(group.members.at(i).row());
            reasons->insert(members.constLast(), group.reasons.at(i));
        }
    }
    return rows;
}

// The connected parts of \a matches, by a plain search, and each row's reasons in match order.
inline RowGroups referenceGroups(const QList<Match> &matches, int rows, RowReasons *reasons)
{
    QList<QList<int>> neighbours(rows);
    QList<QList<Match::MatchReason>> found(rows);
    for (const Match &match : matches) {
        const int a = match.firstIndex.row();
        const int b = match.secondIndex.row();
        neighbours[a].append(b);
        neighbours[b].append(a);
        for (int row : {a, b}) {
            for (Match::MatchReason reason : match.reasonList) {
                if (!found[row].contains(reason))
                    found[row].append(reason);
            }
        }
    }
    const QList<Match::MatchReason> order = {Match::NameMatch,  Match::NormalizedNameMatch, Match::NicknameMatch,
                                             Match::EmailMatch, Match::PhoneMatch,          Match::CompatibleNamesMatch};
    QList<bool> seen(rows, false);
    RowGroups groups;
    for (int row = 0; row < rows; ++row) {
        if (seen.at(row) || neighbours.at(row).isEmpty())
            continue;
        QList<int> group{row};
        seen[row] = true;
        for (qsizetype i = 0; i < group.size(); ++i) {
            for (int next : neighbours.at(group.at(i))) {
                if (!std::exchange(seen[next], true))
                    group.append(next);
            }
        }
        std::sort(group.begin(), group.end());
        for (int member : std::as_const(group)) {
            Reasons ordered;
            for (Match::MatchReason reason : order) {
                if (found.at(member).contains(reason))
                    ordered.append(reason);
            }
            reasons->insert(member, ordered);
        }
        groups.append(group);
    }
    return groups;
}
} // namespace PersonsTest
