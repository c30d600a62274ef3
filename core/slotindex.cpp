// SPDX-License-Identifier: LGPL-2.1-or-later
#include "slotindex_p.h"

#include <QtCore/QtAlgorithms>

namespace Amicor
{
void SlotIndex::reserve(qsizetype slots)
{
    m_live.reserve(slots);
    m_tree.reserve(slots);
}

int SlotIndex::liveBefore(int count) const
{
    int live = 0;
    for (int i = count; i > 0; i &= i - 1)
        live += m_tree.at(i - 1);
    return live;
}

int SlotIndex::slotAt(int row) const
{
    if (m_dead == 0)
        return row;
    // The last position whose prefix holds at most \a row live slots: the slot after it is
    // the live one with exactly \a row live slots before it.
    const int size = int(m_tree.size());
    int position = 0;
    int rest = row;
    for (int step = 1 << (31 - qCountLeadingZeroBits(quint32(size))); step > 0; step >>= 1) {
        const int next = position + step;
        if (next <= size && m_tree.at(next - 1) <= rest) {
            position = next;
            rest -= m_tree.at(next - 1);
        }
    }
    return position;
}

int SlotIndex::append()
{
    // The new node i counts the slots from i - (i & -i) up to the new one, which is live.
    const int i = int(m_tree.size()) + 1;
    m_tree.append(1 + liveBefore(i - 1) - liveBefore(i - (i & -i)));
    m_live.append(true);
    return i - 1;
}

void SlotIndex::kill(int slot)
{
    Q_ASSERT(m_live.at(slot));
    m_live[slot] = false;
    for (int i = slot + 1; i <= m_tree.size(); i += i & -i)
        --m_tree[i - 1];
    ++m_dead;
}

QList<int> SlotIndex::compact()
{
    QList<int> newSlot(m_live.size(), -1);
    int kept = 0;
    for (int slot = 0; slot < m_live.size(); ++slot) {
        if (m_live.at(slot))
            newSlot[slot] = kept++;
    }
    m_live.fill(true, kept);
    // Every slot is live: node i counts exactly its own range.
    m_tree.resize(kept);
    for (int i = 1; i <= kept; ++i)
        m_tree[i - 1] = i & -i;
    m_dead = 0;
    return newSlot;
}

} // namespace Amicor
