// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "duplicatesfinder.h"

#include <QtCore/QList>

namespace Amicor
{

/*
    Duplicate groups over person rows: a union-find over row numbers (with path halving
    and union by size), and for each row the reasons it matched others by, as a set of
    bits. Rows that were never joined form no group.
*/
class MatchGroups
{
public:
    explicit MatchGroups(int rows);

    void join(int row, int other);
    void addReasons(int row, const QList<Match::MatchReason> &reasons);
    void addReason(int row, Match::MatchReason reason) { m_reasons[row] |= bit(reason); }
    // Joins the rows of every match and adds its reasons to both.
    void addMatches(const QList<Match> &matches);

    // The groups of two rows or more, in the order of their first row.
    QList<DuplicatesFinder::Group> groups(const QAbstractItemModel *model) const;

private:
    static quint32 bit(Match::MatchReason reason) { return reason >= 0 && reason < 32 ? 1u << reason : 0; }
    int root(int row);

    QList<int> m_parent;
    QList<int> m_size;
    QList<quint32> m_reasons;
};

} // namespace Amicor
