// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchgroups_p.h"

#include <QtCore/QAbstractItemModel>

#include <array>
#include <iterator>
#include <numeric>
#include <optional>
#include <utility>

namespace Amicor
{

// Each row starts as its own parent: a group of one, with no reasons. Row numbers given to the
// other methods must lie in 0 to rows - 1, as they index all three lists.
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
        // Links the row to its grandparent while climbing, so that later searches are shorter. On
        // the chain 3, 2, 1, 0 a search from 3 hangs 3 under 1 and ends at 0.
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
    // The smaller tree goes under the larger, which keeps paths logarithmic in length; groups()
    // relies on that. m_size is kept up to date for roots only.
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
    // Most rows have one of a few sets of reasons: each set's list is made once and shared.
    std::array<std::optional<QList<Match::MatchReason>>, 1 << std::size(order)> listOfSet;
    const auto reasonsOf = [&](int row) -> const QList<Match::MatchReason> & {
        quint32 set = 0;
        for (std::size_t i = 0; i < std::size(order); ++i) {
            // Moves each bit from its enumeration value to its place in order: NameMatch and
            // EmailMatch are bits 0 and 1 in m_reasons but 0 and 3 here, so set is 9. A reason
            // missing from order would be lost.
            if (m_reasons.at(row) & bit(order[i]))
                set |= 1u << i;
        }
        std::optional<QList<Match::MatchReason>> &list = listOfSet[set];
        if (!list) {
            list.emplace();
            for (std::size_t i = 0; i < std::size(order); ++i) {
                if (set & (1u << i))
                    list->append(order[i]);
            }
        }
        return *list;
    };
    QList<int> groupOfRoot(m_parent.size(), -1);
    QList<DuplicatesFinder::Group> groups;
    // Rows ascend, so members come in row order and a group gets its number when its first row
    // turns up. With only 1 and 4 joined out of five rows, row 1 opens group 0, row 4 is added to
    // it and the others are passed over.
    for (int row = 0; row < m_parent.size(); ++row) {
        const int top = rootOf(row);
        if (m_size.at(top) < 2)
            continue;
        int &group = groupOfRoot[top];
        if (group < 0) {
            group = int(groups.size());
            groups.append(DuplicatesFinder::Group());
        }
        groups[group].members.append(QPersistentModelIndex(model->index(row, 0)));
        groups[group].reasons.append(reasonsOf(row));
    }
    return groups;
}

} // namespace Amicor
