// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fakedatasource.h"

#include <abstractpersonaction.h>

#include <QtTest/QTest>

using namespace Amicor;

static const QString s_uri = QStringLiteral("fake:/alice");

// Checks how a data source hands out its monitors: it shares one while somebody holds it and makes
// a new one after the last holder lets go. The counters of the fake source show how many were
// really made, which comparing handles alone would not.
class BasePersonsDataSourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void allContactsMonitorIsShared()
    {
        FakeDataSource source(QStringLiteral("fake"));
        // Both handles are kept in locals: if the first were dropped before the second call, a new
        // monitor would be made.
        const auto first = source.allContactsMonitor();
        const auto second = source.allContactsMonitor();
        QCOMPARE(first, second);
        QCOMPARE(source.globalMonitorsMade, 1);
    }

    void allContactsMonitorIsRemadeAfterRelease()
    {
        FakeDataSource source(QStringLiteral("fake"));
        // The returned handle is a temporary that dies at the end of this statement, while
        // QPointer holds no share and turns null when the object is deleted.
        QPointer<AllContactsMonitor> old = source.allContactsMonitor().data();
        QVERIFY(old.isNull()); // the last holder deleted it
        const auto fresh = source.allContactsMonitor();
        QVERIFY(fresh);
        QCOMPARE(source.globalMonitorsMade, 2);
    }

    void contactMonitorsAreSharedPerUri()
    {
        FakeDataSource source(QStringLiteral("fake"));
        const auto a1 = source.contactMonitor(s_uri);
        const auto a2 = source.contactMonitor(s_uri);
        const auto b = source.contactMonitor(QStringLiteral("fake:/bob"));
        QCOMPARE(a1, a2);
        QVERIFY(a1 != b);
        // Three requests, two URIs: the second request for s_uri adds nothing to the count.
        QCOMPARE(source.contactMonitorsMade, 2);
    }

    void contactMonitorIsRemadeAfterRelease()
    {
        FakeDataSource source(QStringLiteral("fake"));
        // Drops the only handle at once, so the next request for the same URI has to make monitor
        // number two.
        source.contactMonitor(s_uri).reset();
        const auto again = source.contactMonitor(s_uri);
        QVERIFY(again);
        QCOMPARE(again->contactUri(), s_uri);
        QCOMPARE(source.contactMonitorsMade, 2);
    }

    void defaultContactMonitorKeepsTheAllContactsMonitorAlive()
    {
        FakeDataSource source(QStringLiteral("fake"));
        source.initialContacts.insert(s_uri, fakeContact({}));
        // No handle to the all-contacts monitor is taken here, yet asking for one contact makes
        // it.
        const auto contactMonitor = source.contactMonitor(s_uri);
        QCOMPARE(source.globalMonitorsMade, 1);
        QVERIFY(source.monitor()); // alive through the contact monitor only
        QVERIFY(contactMonitor->contact());
        const auto all = source.allContactsMonitor();
        QCOMPARE(all.data(), static_cast<AllContactsMonitor *>(source.monitor()));
        QCOMPARE(source.globalMonitorsMade, 1);
    }

    void monitorOutlivesItsSource()
    {
        // On the heap, so that the source can be deleted while the monitor's handle is still held.
        auto *source = new FakeDataSource(QStringLiteral("fake"));
        source->initialContacts.insert(s_uri, fakeContact({}));
        const QSharedPointer<AllContactsMonitor> monitor = source->allContactsMonitor();
        // Fetched before the delete, since the source can't be asked afterwards. It is a plain
        // pointer and stays usable only as long as the handle above keeps the monitor alive.
        auto *fake = source->monitor();
        delete source;
        QCOMPARE(monitor->contacts().size(), 1);
        fake->add(QStringLiteral("fake:/bob"), fakeContact({}));
        QCOMPARE(monitor->contacts().size(), 2);
    }

    void metaObjectNames()
    {
        QCOMPARE(BasePersonsDataSource::staticMetaObject.className(), "Amicor::BasePersonsDataSource");
        QCOMPARE(BasePersonsDataSourceV2::staticMetaObject.className(), "Amicor::BasePersonsDataSourceV2");
        QCOMPARE(AbstractPersonAction::staticMetaObject.className(), "Amicor::AbstractPersonAction");
    }
};

QTEST_GUILESS_MAIN(BasePersonsDataSourceTest)
#include "tst_basepersonsdatasource.moc"
