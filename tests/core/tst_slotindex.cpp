// SPDX-License-Identifier: LGPL-2.1-or-later
#include <slotindex_p.h>

#include <QtTest/QTest>

#include <vector>

using namespace Amicor;

// Runs scripts of operations against the index and a plain list of live flags, and
// compares every row and slot after each step.
class SlotIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operations_data()
    {
        // "+" appends, "-N" kills slot N, "c" compacts; "+N" appends N slots.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("liveSlots"); // in row order, at the end
        QTest::addColumn<int>("deadCount");

        QTest::newRow("empty") << QString() << QList<int>() << 0;
        QTest::newRow("appends only: slot and row coincide") << "+5" << QList<int>{0, 1, 2, 3, 4} << 0;
        QTest::newRow("first killed") << "+5 -0" << QList<int>{1, 2, 3, 4} << 1;
        QTest::newRow("last killed") << "+5 -4" << QList<int>{0, 1, 2, 3} << 1;
        QTest::newRow("middle killed") << "+5 -2" << QList<int>{0, 1, 3, 4} << 1;
        QTest::newRow("every other killed") << "+8 -1 -3 -5 -7" << QList<int>{0, 2, 4, 6} << 4;
        QTest::newRow("all killed") << "+3 -1 -0 -2" << QList<int>() << 3;
        // The live list jumps from slot 6 to slot 9, so row 7 must resolve to slot 9 and row 12,
        // the last, to slot 14. The dead slots lie just below and at 8, and just below and at 16.
        QTest::newRow("kills across a power of two") << "+17 -7 -8 -15 -16" << QList<int>{0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14} << 4;
        QTest::newRow("append after a kill takes a new slot") << "+3 -1 +" << QList<int>{0, 2, 3} << 1;
        // Slot 3 is dead before slots 7 and 8 are appended, so the new slots must land in rows 6
        // and 7 although their numbers are one higher.
        QTest::newRow("append into a tree with a dead node above") << "+7 -3 +2" << QList<int>{0, 1, 2, 4, 5, 6, 7, 8} << 1;
        QTest::newRow("compact keeps the order") << "+6 -1 -4 c" << QList<int>{0, 1, 2, 3} << 0;
        // Killing 0 and 2 leaves old slots 1 and 3, which the compaction renumbers to 0 and 1. The
        // next append therefore gets slot 2, and "-1" kills what was slot 3 at the start.
        QTest::newRow("append after a compaction") << "+4 -0 -2 c + -1" << QList<int>{0, 2} << 1;
        QTest::newRow("compact of nothing dead") << "+3 c" << QList<int>{0, 1, 2} << 0;
        QTest::newRow("compact of everything dead") << "+2 -0 -1 c +" << QList<int>{0} << 0;
    }

    void operations()
    {
        QFETCH(QString, script);
        QFETCH(QList<int>, liveSlots);
        QFETCH(int, deadCount);

        SlotIndex index;
        std::vector<bool> reference;
        // An empty script gives no steps, so the loop is skipped and the closing checks see a
        // freshly built index.
        const QStringList steps = script.split(u' ', Qt::SkipEmptyParts);
        for (const QString &step : steps) {
            if (step.startsWith(u'+')) {
                const int count = step.size() == 1 ? 1 : step.mid(1).toInt();
                for (int i = 0; i < count; ++i) {
                    // The new slot number must equal the number of slots handed out so far, dead
                    // ones included. The flag is pushed only afterwards, because the size before
                    // the push is the expected number.
                    QCOMPARE(index.append(), int(reference.size()));
                    reference.push_back(true);
                }
            } else if (step.startsWith(u'-')) {
                const int slot = step.mid(1).toInt();
                // A script may kill only a live slot. The checked access also stops a script that
                // names a slot beyond the end.
                QVERIFY2(reference.at(slot), qPrintable(step));
                index.kill(slot);
                reference[slot] = false;
            } else if (step == u"c") {
                // The returned list is indexed by old slot and holds the new slot, or -1 for one
                // that was dead. After "+6 -1 -4" it must read 0, -1, 1, 2, -1, 3.
                const QList<int> newSlot = index.compact();
                QCOMPARE(newSlot.size(), qsizetype(reference.size()));
                int kept = 0;
                for (size_t slot = 0; slot < reference.size(); ++slot)
                    QCOMPARE(newSlot.at(slot), reference[slot] ? kept++ : -1);
                // Compaction drops the dead slots, so the reference shrinks to the kept count with
                // every flag live.
                reference.assign(kept, true);
            } else {
                QFAIL(qPrintable(u"unknown step " + step));
            }
            // A failed comparison inside the helper returns from the helper alone, so the loop has
            // to ask for the failure itself before it goes on to the next step.
            compareWithReference(index, reference);
            if (QTest::currentTestFailed())
                return;
        }

        QList<int> live;
        for (int row = 0; row < index.liveCount(); ++row)
            live.append(index.slotAt(row));
        QCOMPARE(live, liveSlots);
        QCOMPARE(index.deadCount(), deadCount);
        // Dead slots still count as slots until a compaction: "+3 -1 +" ends with three live and
        // one dead, four in all.
        QCOMPARE(index.slotCount(), int(live.size()) + deadCount);
    }

    void wantsCompaction_data()
    {
        QTest::addColumn<int>("slots");
        QTest::addColumn<int>("killed");
        QTest::addColumn<bool>("wanted");

        QTest::newRow("nothing dead") << 4 << 0 << false;
        QTest::newRow("fewer dead than live") << 4 << 1 << false;
        // The limit is strict: two dead against two live is not enough, while three against one
        // is.
        QTest::newRow("as many dead as live") << 4 << 2 << false;
        QTest::newRow("more dead than live") << 4 << 3 << true;
        QTest::newRow("the only slot dead") << 1 << 1 << true;
    }

    void wantsCompaction()
    {
        QFETCH(int, slots);
        QFETCH(int, killed);
        QFETCH(bool, wanted);

        SlotIndex index;
        for (int i = 0; i < slots; ++i)
            index.append();
        for (int i = 0; i < killed; ++i)
            index.kill(i);
        QCOMPARE(index.wantsCompaction(), wanted);
    }

private:
    // Walks the slots in order and counts the live ones, so the counter is at once the expected
    // row of the current slot and, at the end, the expected live count. Both directions, slot to
    // row and row to slot, are checked at each live slot.
    static void compareWithReference(const SlotIndex &index, const std::vector<bool> &reference)
    {
        QCOMPARE(index.slotCount(), int(reference.size()));
        int row = 0;
        for (size_t slot = 0; slot < reference.size(); ++slot) {
            QCOMPARE(index.isLive(int(slot)), bool(reference[slot]));
            if (!reference[slot])
                continue;
            QCOMPARE(index.rowOf(int(slot)), row);
            QCOMPARE(index.slotAt(row), int(slot));
            ++row;
        }
        QCOMPARE(index.liveCount(), row);
    }
};

QTEST_GUILESS_MAIN(SlotIndexTest)
#include "tst_slotindex.moc"
