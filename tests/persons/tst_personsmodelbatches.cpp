// SPDX-License-Identifier: LGPL-2.1-or-later
// A monitor that announces its additions in batches gives the persons model the same rows
// as one that announces each contact, while listeners of each contact still hear every
// addition, in order and at once.

#include <fakedatasource.h>

#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace Amicor;

namespace
{
// FakeMonitor's operations, each addition announced through the batch machinery.
class BatchMonitor : public AllContactsMonitor
{
    Q_OBJECT
public:
    // The choice made here lets the base class gather what announceAdded() reports until
    // announceBatch() is called; contactAdded is still emitted for each contact at once.
    BatchMonitor()
        : AllContactsMonitor(Announcement::Batches)
    {
    }
    QMap<QString, AbstractContact::Ptr> contacts() override { return m_contacts; }
    void preload(const QString &uri, const AbstractContact::Ptr &contact) { m_contacts.insert(uri, contact); }
    // The contact enters the map before it is announced, so a listener that asks contacts() during
    // the signal already finds it.
    void add(const QString &uri, const AbstractContact::Ptr &contact)
    {
        m_contacts.insert(uri, contact);
        announceAdded(uri, contact);
    }
    void endBatch() { announceBatch(); }
    void change(const QString &uri)
    {
        // Whatever is still pending goes out first. In "+a +b ~a" the model has no row for a until
        // the batch is announced, so a change signalled earlier would name a contact it does not
        // show yet.
        announceBatch();
        Q_EMIT contactChanged(uri, m_contacts.value(uri));
    }
    void remove(const QString &uri)
    {
        m_contacts.remove(uri);
        // The same order as in change(): a listener of batches must hear of an addition before it
        // hears of the removal, or the late batch would bring back a contact that is gone.
        announceBatch();
        Q_EMIT contactRemoved(uri);
    }

private:
    QMap<QString, AbstractContact::Ptr> m_contacts;
};

// Tests fill initialContacts before a model is created. createGlobalMonitor() copies the entries
// into the monitor, so later edits of the map have no effect, and further steps go through
// monitor().
class BatchSource : public BasePersonsDataSourceV2
{
    Q_OBJECT
public:
    QString sourceIdentifier() const override { return QStringLiteral("fake"); }
    // Null until createGlobalMonitor() has run, and null again once the monitor is destroyed,
    // because the QPointer tracks the object without owning it.
    BatchMonitor *monitor() const { return m_monitor.data(); }
    bool addContact(const QVariantMap &) override { return false; }
    bool deleteContact(const QString &) override { return false; }
    QMap<QString, AbstractContact::Ptr> initialContacts;

protected:
    AllContactsMonitor *createGlobalMonitor() override
    {
        auto *monitor = new BatchMonitor;
        // Preloading announces nothing, so the initial contacts can be found only through
        // contacts() and never turn up in a batch.
        for (auto it = initialContacts.cbegin(); it != initialContacts.cend(); ++it)
            monitor->preload(it.key(), it.value());
        // Invoked by name; within one thread this is a direct call, so the initial fetch is
        // already complete when the caller receives the monitor.
        QMetaObject::invokeMethod(monitor, "emitInitialFetchComplete", Q_ARG(bool, true));
        m_monitor = monitor;
        return monitor;
    }

private:
    QPointer<BatchMonitor> m_monitor;
};

QString uriOf(const QString &name)
{
    // "a" becomes "fake:/a", with the scheme that sourceIdentifier() reports. An empty name gives
    // the bare prefix, whose length largeInitialLoad() uses to cut names out of URIs.
    return QStringLiteral("fake:/") + name;
}

// Every row: the person's URI and name, then each contact's URI.
QStringList rowsOf(const PersonsModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex person = model.index(row, 0);
        // A loose contact a gives "fake:/a a: fake:/a/a": it is a person row with itself as the
        // only child. A merged person's URI comes from the database, which both runs share, so the
        // texts can be compared directly.
        QString text = person.data(PersonsModel::PersonUriRole).toString() + QLatin1Char(' ') + person.data().toString() + QLatin1Char(':');
        for (int child = 0; child < model.rowCount(person); ++child)
            text += QLatin1Char(' ') + model.index(child, 0, person).data(PersonsModel::PersonUriRole).toString() + QLatin1Char('/')
                + model.index(child, 0, person).data().toString();
        rows.append(text);
    }
    return rows;
}
} // namespace

// The tests share one database and the global plugin manager. The merge of m1 and m2 therefore
// holds for all of them, and each test that builds a model first installs a source of its own.
class PersonsModelBatchesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The path is given before anything asks for the manager without one, as the merge below
        // does, so that the merges land in the temporary directory.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        PersonPluginManager::setAutoloadDataSourcePlugins(false);
        // m1 and m2 are one person, whose row comes with the first of them loaded.
        QVERIFY(!PersonManager::instance()->mergeContacts({uriOf(QStringLiteral("m1")), uriOf(QStringLiteral("m2"))}).isEmpty());
    }

    void sameRowsAsEachContact_data()
    {
        // Contacts loaded before the model, then a script: "+x" adds x, "~x" changes it,
        // "-x" removes it, "|" ends a batch. Contacts are named after themselves.
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("rowInsertions"); // of person rows, by the batching monitor

        QTest::newRow("new persons in one batch: one block of rows") << QStringList() << QStringLiteral("+a +b +c |") << 1;
        QTest::newRow("batches after the initial load") << QStringList{QStringLiteral("a")}
                                                        << QStringLiteral("+b | +c +d |") << 2;
        // The change sends out a and b as the first block, the removal finds nothing pending, and
        // c makes the second block: 2.
        QTest::newRow("a change and a removal end the batch before them")
            << QStringList() << QStringLiteral("+a +b ~a -b +c |") << 2;
        // m2 and m1 share one person row, which stands next to that of x in a single block: 1.
        QTest::newRow("a merged person's contacts in one batch: one row, both children")
            << QStringList() << QStringLiteral("+m2 +x +m1 |") << 1;
        // m2 becomes a child of the row that m1 already has, and only y adds a person row: 1.
        QTest::newRow("a contact joining a person that has a row is its child")
            << QStringList{QStringLiteral("m1")} << QStringLiteral("+y +m2 |") << 1;
        QTest::newRow("removed and added again") << QStringList{QStringLiteral("a")} << QStringLiteral("-a +a |") << 1;
    }

    void sameRowsAsEachContact()
    {
        QFETCH(QStringList, loaded);
        QFETCH(QString, script);
        QFETCH(int, rowInsertions);
        // A step is one sign followed by a name, so "|" alone has an empty name.
        const QStringList steps = script.split(QLatin1Char(' '));
        // One contact object per name, shared by both runs: a change only renames nothing.
        QHash<QString, AbstractContact::Ptr> contacts;
        const auto contactOf = [&contacts](const QString &name) {
            if (!contacts.contains(name))
                contacts.insert(name, fakeContact({{AbstractContact::NameProperty, name}}));
            return contacts.value(name);
        };

        QStringList expected;
        {
            // The run with single announcements sets the standard. Its model lives in a block of
            // its own, so it is gone before the second run replaces the installed source.
            auto *source = new FakeDataSource(QStringLiteral("fake"));
            for (const QString &name : std::as_const(loaded))
                source->initialContacts.insert(uriOf(name), contactOf(name));
            PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), source}});
            PersonsModel model;
            // The steps must start after the initial load, or they would mix with it instead of
            // counting as later additions.
            QVERIFY(QTest::qWaitFor([&] { return model.isInitialized(); }));
            for (const QString &step : steps) {
                const QString name = step.mid(1);
                // "|" matches none of the branches, since this monitor has no batch to end.
                if (step.startsWith(QLatin1Char('+')))
                    source->monitor()->add(uriOf(name), contactOf(name));
                else if (step.startsWith(QLatin1Char('~')))
                    source->monitor()->change(uriOf(name));
                else if (step.startsWith(QLatin1Char('-')))
                    source->monitor()->remove(uriOf(name));
            }
            expected = rowsOf(model);
        }

        auto *source = new BatchSource;
        for (const QString &name : std::as_const(loaded))
            source->initialContacts.insert(uriOf(name), contactOf(name));
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), source}});
        PersonsModel model;
        // Attached before any step, the tester checks the model's signals and structure throughout
        // the script and reports an inconsistency as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(QTest::qWaitFor([&] { return model.isInitialized(); }));
        BatchMonitor *monitor = source->monitor();
        QVERIFY(monitor);
        // Each addition is heard at once by a listener of each contact, in order.
        QStringList heard;
        connect(monitor, &AllContactsMonitor::contactAdded, this, [&](const QString &uri) { heard.append(uri); });
        int blocks = 0;
        // Only insertions at the top level count. Children are inserted under a valid parent and
        // add 0, and the initial load is over before this connection is made.
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &parent) { blocks += parent.isValid() ? 0 : 1; });
        QStringList added;
        for (const QString &step : steps) {
            const QString name = step.mid(1);
            if (step.startsWith(QLatin1Char('+'))) {
                monitor->add(uriOf(name), contactOf(name));
                added.append(uriOf(name));
                // Compared right after each addition, while the batch is still open: after "+a +b"
                // both URIs must have been heard although no "|" has come yet.
                QCOMPARE(heard, added);
            } else if (step.startsWith(QLatin1Char('~'))) {
                monitor->change(uriOf(name));
            } else if (step.startsWith(QLatin1Char('-'))) {
                monitor->remove(uriOf(name));
            } else {
                monitor->endBatch();
            }
        }
        // Every script ends in "|", so no addition is still pending when the rows are compared.
        QCOMPARE(rowsOf(model), expected);
        QCOMPARE(blocks, rowInsertions);
    }

    void largeInitialLoad_data()
    {
        // A book large enough that its rows are made in runs on the pool.
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("nulls"); // contacts the source holds no object for
        QTest::addColumn<bool>("withMerged");

        QTest::newRow("loose contacts: one row each, in the order of their URIs") << 5000 << QList<int>() << false;
        // The numbers are the two ends of the book and two neighbours inside it. Four contacts
        // drop out, which leaves 4996 rows.
        QTest::newRow("null contacts left out, also at the ends of runs")
            << 5000 << QList<int>{0, 2047, 2048, 4999} << false;
        QTest::newRow("a merged person first, then the loose contacts") << 5000 << QList<int>{17} << true;
    }

    void largeInitialLoad()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, nulls);
        QFETCH(bool, withMerged);

        auto *source = new FakeDataSource(QStringLiteral("fake"));
        QStringList loose;
        for (int i = 0; i < count; ++i) {
            // Padding to five digits makes the order of the strings that of the numbers; unpadded,
            // c10 would sort before c2.
            const QString name = QStringLiteral("c%1").arg(i, 5, 10, QLatin1Char('0'));
            if (nulls.contains(i)) {
                source->initialContacts.insert(uriOf(name), AbstractContact::Ptr());
                // Registered before the model is created, because the warning comes while it
                // loads. An expected message that never arrives fails the test too, so each null
                // contact must be reported.
                QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Source holds no contact for \"%1\"").arg(uriOf(name))));
                continue;
            }
            source->initialContacts.insert(uriOf(name), fakeContact({{AbstractContact::NameProperty, name}}));
            loose.append(uriOf(name));
        }
        if (withMerged) {
            // These URIs sort after every "c" URI in the map, yet the merged person is expected in
            // the first row, so the order of the map alone would not pass.
            for (const QString &name : {QStringLiteral("m1"), QStringLiteral("m2")})
                source->initialContacts.insert(uriOf(name), fakeContact({{AbstractContact::NameProperty, name}}));
        }
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), source}});
        PersonsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        QStringList rows;
        // Nothing waits for the event loop here: the rows must be complete when the model's
        // constructor returns, including those made on the pool.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex person = model.index(row, 0);
            QStringList members;
            for (int child = 0; child < model.rowCount(person); ++child)
                members.append(model.index(child, 0, person).data(PersonsModel::PersonVCardRole)
                                   .value<AbstractContact::Ptr>()->propertyValue(AbstractContact::NameProperty).toString());
            // A loose contact yields its own name, the merged person "m1+m2".
            rows.append(members.join(QLatin1Char('+')));
        }
        QStringList expected;
        if (withMerged)
            expected.append(QStringLiteral("m1+m2"));
        for (const QString &uri : std::as_const(loose))
            expected.append(uri.mid(uriOf(QString()).size()));
        QCOMPARE(rows, expected);
        // A merged person has a URI of its own, while a loose contact's row carries the contact's
        // URI, as the next check shows.
        if (withMerged)
            QVERIFY(model.data(model.index(0, 0), PersonsModel::PersonUriRole).toString().startsWith(QLatin1String("amicor://")));
        // With 4999 among the nulls, the last row must be fake:/c04998.
        QCOMPARE(model.data(model.index(model.rowCount() - 1, 0), PersonsModel::PersonUriRole).toString(), loose.constLast());
    }

    void batchAfterEachContact()
    {
        // The batch names the contacts in the order they were added, after each was heard.
        BatchMonitor monitor;
        QStringList order;
        connect(&monitor, &AllContactsMonitor::contactAdded, this, [&](const QString &uri) { order.append(uri); });
        connect(&monitor, &AllContactsMonitor::contactsAdded, this,
                [&](const QStringList &uris, const AbstractContact::List &contacts) {
                    // A mismatch leaves only this lambda, but the failure is recorded and the
                    // batch is then missing from the order compared below.
                    QCOMPARE(contacts.size(), uris.size());
                    order.append(QStringLiteral("batch: ") + uris.join(QLatin1Char(',')));
                });
        monitor.add(uriOf(QStringLiteral("a")), fakeContact({}));
        monitor.add(uriOf(QStringLiteral("b")), fakeContact({}));
        monitor.endBatch();
        monitor.endBatch(); // an empty batch is not announced
        QCOMPARE(order, (QStringList{uriOf(QStringLiteral("a")), uriOf(QStringLiteral("b")),
                                     QStringLiteral("batch: fake:/a,fake:/b")}));
        QVERIFY(monitor.announcesBatches());
        // The monitor behind the expected rows must be of the other kind, or
        // sameRowsAsEachContact() would compare batches with batches.
        QVERIFY(!FakeMonitor().announcesBatches());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(PersonsModelBatchesTest)
#include "tst_personsmodelbatches.moc"
