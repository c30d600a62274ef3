// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchgroups_p.h"

#include <QtCore/QAbstractItemModel>

#include <numeric>
#include <utility>

namespace Amicor
{

MatchGroups::MatchGroups(int rows)
    : m_parent(rows)
    , m_size(rows, 1)
    , m_reasons(rows, 0)
{
    std::iota(m_parent.begin(), m_parent.end(), 0);
}

int MatchGroups::root(int row)
{
    while (m_parent.at(row) != row) {
        m_parent[row] = m_parent.at(m_parent.at(row));
        row = m_parent.at(row);
    }
    return row;
}

void MatchGroups::join(int row, int other)
{
    int a = root(row);
    int b = root(other);
    if (a == b)
        return;
    if (m_size.at(a) < m_size.at(b))
        std::swap(a, b);
    m_parent[b] = a;
    m_size[a] += m_size.at(b);
}

void MatchGroups::addReasons(int row, const QList<Match::MatchReason> &reasons)
{
    for (Match::MatchReason reason : reasons)
        addReason(row, reason);
}

void MatchGroups::addMatches(const QList<Match> &matches)
{
    for (const Match &match : matches) {
        const int first = match.firstIndex.row();
        const int second = match.secondIndex.row();
        join(first, second);
        addReasons(first, match.reasonList);
        addReasons(second, match.reasonList);
    }
}

QList<DuplicatesFinder::Group> MatchGroups::groups(const QAbstractItemModel *model) const
{
    // The order in which a match lists its reasons: names, then what they share.
    static constexpr Match::MatchReason order[] = {Match::NameMatch,  Match::NormalizedNameMatch, Match::NicknameMatch,
                                                   Match::EmailMatch, Match::PhoneMatch,          Match::CompatibleNamesMatch};
    // Roots are found without compressing further: this is const, and every path is short.
    const auto rootOf = [this](int row) {
        while (m_parent.at(row) != row)
            row = m_parent.at(row);
        return row;
    };
    QList<int> groupOfRoot(m_parent.size(), -1);
    QList<DuplicatesFinder::Group> groups;
    for (int row = 0; row < m_parent.size(); ++row) {
        const int top = rootOf(row);
        if (m_size.at(top) < 2)
            continue;
        int &group = groupOfRoot[top];
        if (group < 0) {
            group = int(groups.size());
            groups.append(DuplicatesFinder::Group());
        }
        QList<Match::MatchReason> reasons;
        for (Match::MatchReason reason : order) {
            if (m_reasons.at(row) & bit(reason))
                reasons.append(reason);
        }
        groups[group].members.append(QPersistentModelIndex(model->index(row, 0)));
        groups[group].reasons.append(reasons);
    }
    return groups;
}

} // namespace Amicor
