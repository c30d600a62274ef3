// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QFuture>
#include <QtCore/QList>

#include <functional>

/*!
    Values made on the thread pool a batch at a time, while the caller reads the next
    batch, and handed back in the order they were added: the records of a listing or the
    cards of an export, whose rows must be read on the model's thread, but whose cards
    are read, parsed and written on the pool (see ContactEntry).

    The maker runs on pool threads, so it must only read what it is given; the taker runs
    on the caller's thread, in add() and finish().
*/
template<typename In, typename Out>
class PoolBatches
{
public:
    using Make = std::function<Out(const In &)>;
    using Take = std::function<void(const Out &)>;

    PoolBatches(Make make, Take take)
        : m_make(std::move(make))
        , m_take(std::move(take))
    {
    }
    ~PoolBatches() { m_made.waitForFinished(); }
    PoolBatches(const PoolBatches &) = delete;
    PoolBatches &operator=(const PoolBatches &) = delete;

    void add(In value)
    {
        m_pending.append({std::move(value), Out()});
        if (m_pending.size() >= s_batch)
            start();
    }

    //! Hands back everything added so far, waiting for it to be made.
    void finish()
    {
        start();
        takeMade();
    }

private:
    // Large enough to keep the pool's threads busy, small enough to hold little.
    static constexpr qsizetype s_batch = 256;

    struct Slot {
        In in;
        Out out;
    };

    // Hands back the batch made before and starts on the one read since.
    void start()
    {
        takeMade();
        if (m_pending.isEmpty())
            return;
        m_making = std::move(m_pending);
        m_pending = {};
        // Made in place, without a result reported for each value: the waiting thread
        // wakes once for the batch, not once a value. The input is let go there too: a
        // record's parsed cards take as long to free as to make.
        m_made = QtConcurrent::map(m_making, [this](Slot &slot) {
            slot.out = m_make(slot.in);
            slot.in = In();
        });
        m_running = true;
    }

    void takeMade()
    {
        if (!m_running)
            return;
        m_running = false;
        m_made.waitForFinished();
        for (const Slot &slot : std::as_const(m_making))
            m_take(slot.out);
        m_making = {};
    }

    Make m_make;
    Take m_take;
    QList<Slot> m_pending;
    //! The batch being made: the pool writes into it until m_made has finished.
    QList<Slot> m_making;
    QFuture<void> m_made;
    bool m_running = false;
};
