// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "amicorcore_export.h"

#include <QtCore/QList>

namespace Amicor
{
/*!
    \internal
    Maps the rows of a list to slots that never move. A new entry takes a new slot at the
    end; a removed one leaves its slot dead. The row of a slot is the number of live slots
    before it, counted by a Fenwick tree over the live flags, and the slot of a row is found
    by descending that tree, both in O(log n). With no dead slot, slot and row coincide and
    neither walks the tree.

    Persistent indexes would keep a model's rows current too, but Qt walks and rehashes all
    of them on every row insertion or removal, which makes each change cost O(rows).
*/
class AMICORCORE_EXPORT SlotIndex
{
public:
    void reserve(qsizetype slots);

    //! Live and dead slots together.
    int slotCount() const { return int(m_live.size()); }
    int liveCount() const { return slotCount() - m_dead; }
    int deadCount() const { return m_dead; }
    bool isLive(int slot) const { return m_live.at(slot); }

    //! A new live slot at the end; returns it.
    int append();
    //! Marks the live \a slot dead.
    void kill(int slot);

    //! The row of the live \a slot: the number of live slots before it.
    int rowOf(int slot) const { return m_dead == 0 ? slot : liveBefore(slot); }
    //! The live slot of \a row, in [0, liveCount()).
    int slotAt(int row) const;

    //! True once the dead slots outnumber the live ones, which keeps compact() amortised O(1) per kill.
    bool wantsCompaction() const { return m_dead > liveCount(); }
    /*!
        Drops the dead slots: the live ones keep their order and get the slots 0 to
        liveCount() - 1. Returns the new slot of every old one, -1 for a dead one.
    */
    QList<int> compact();

private:
    // The number of live slots among the first \a count.
    int liveBefore(int count) const;

    QList<bool> m_live;
    // Node i (1-based) at m_tree[i - 1] counts the live slots s with i - (i & -i) <= s < i.
    QList<int> m_tree;
    int m_dead = 0;
};

} // namespace Amicor
