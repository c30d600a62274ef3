// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QFuture>
#include <QtCore/QList>

#include <functional>
#include <list>

/*!
    Values made on the thread pool a batch at a time, two batches at once while the
    caller reads the next, and handed back in the order they were added: the records of a listing or the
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
    ~PoolBatches()
    {
        for (Batch &batch : m_making)
            batch.made.waitForFinished();
    }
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
        while (!m_making.empty())
            takeOldest();
    }

private:
    // Large enough to keep the pool's threads busy, small enough to hold little.
    static constexpr qsizetype s_batch = 256;

    struct Slot {
        In in;
        Out out;
    };
    struct Batch {
        QList<Slot> slots;
        QFuture<void> made;
    };

    /*
        Starts on the batch read since and hands back the one before it: two batches are
        made at once, so that the pool goes on with the newer while this thread takes the
        older one.
    */
    void start()
    {
        if (!m_pending.isEmpty()) {
            Batch &batch = m_making.emplace_back();
            batch.slots = std::move(m_pending);
            m_pending = {};
            // Made in place, without a result reported for each value: the waiting thread
            // wakes once for the batch, not once a value. The input is let go there too: a
            // record's parsed cards take as long to free as to make.
            batch.made = QtConcurrent::map(batch.slots, [this](Slot &slot) {
                slot.out = m_make(slot.in);
                slot.in = In();
            });
        }
        while (m_making.size() > 1)
            takeOldest();
    }

    void takeOldest()
    {
        Batch &batch = m_making.front();
        batch.made.waitForFinished();
        for (const Slot &slot : std::as_const(batch.slots))
            m_take(slot.out);
        m_making.pop_front();
    }

    Make m_make;
    Take m_take;
    QList<Slot> m_pending;
    //! The batches being made, oldest first: the pool writes into them (in place, so never moved).
    std::list<Batch> m_making;
};
