// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fakedatasource.h"

#include <defaultcontactmonitor.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Amicor;

static const QString s_uri = QStringLiteral("fake:/alice");
static const QString s_other = QStringLiteral("fake:/bob");

// Covers the monitors at two levels: the all-contacts monitor with its fetch flags and signals,
// and the monitor of a single contact, which follows the former and passes on only what concerns
// its own URI. Signal spies are attached after the setup, so they count just the emissions caused
// by the step under test.
class ContactMonitorsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void baseMonitorHasNoContacts()
    {
        AllContactsMonitor monitor;
        QVERIFY(monitor.contacts().isEmpty());
        QVERIFY(!monitor.isInitialFetchComplete());
        QVERIFY(!monitor.initialFetchSuccess());
    }

    // A second completion is not swallowed: both calls emit, and the flags keep the last outcome.
    // After true and then false, the fetch is still complete but no longer successful.
    void repeatedCompletionOverwritesFlags()
    {
        FakeMonitor monitor;
        QSignalSpy spy(&monitor, &AllContactsMonitor::initialFetchComplete);
        monitor.completeFetch(true);
        monitor.completeFetch(false);
        QCOMPARE(spy.count(), 2);
        QVERIFY(monitor.isInitialFetchComplete());
        QVERIFY(!monitor.initialFetchSuccess());
    }

    void completionInConstructorIsReadFromTheFlags()
    {
        FakeDataSource source(QStringLiteral("fake"), true, true);
        const QSharedPointer<AllContactsMonitor> monitor = source.allContactsMonitor();
        // The spy can only be attached once the monitor exists, so a completion signalled during
        // construction is out of its reach. A user has to read the flags first and connect for
        // later news.
        QSignalSpy spy(monitor.data(), &AllContactsMonitor::initialFetchComplete);
        QVERIFY(monitor->isInitialFetchComplete());
        QVERIFY(monitor->initialFetchSuccess());
        // Gives a queued emission the chance to arrive, so that a count of 0 means none was
        // pending either.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    void unknownContactArrivesLater()
    {
        const QSharedPointer<FakeMonitor> all(new FakeMonitor);
        DefaultContactMonitor monitor(s_uri, all);
        QVERIFY(!monitor.contact());
        QSignalSpy changed(&monitor, &ContactMonitor::contactChanged);

        const AbstractContact::Ptr contact = fakeContact({});
        // The monitor started without a contact, so this addition must both fill it in and be
        // announced, exactly once.
        all->add(s_uri, contact);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(monitor.contact(), contact);
    }

    void knownContactIsTakenAtConstruction()
    {
        const QSharedPointer<FakeMonitor> all(new FakeMonitor);
        const AbstractContact::Ptr contact = fakeContact({});
        // Has to come before the monitor is built: the contact must be found by looking it up at
        // construction, not by hearing a signal.
        all->preload(s_uri, contact);
        DefaultContactMonitor monitor(s_uri, all);
        QCOMPARE(monitor.contact(), contact);
        QCOMPARE(monitor.contactUri(), s_uri);
    }

    // The monitor under test watches s_uri. Rows with s_other expect 0 emissions and an untouched
    // contact; the removal of s_uri is the one row that ends with no contact.
    void reactions_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<int>("emissions");
        QTest::addColumn<bool>("contactAfter");
        QTest::newRow("change of the same object still emits") << "change" << s_uri << 1 << true;
        QTest::newRow("removal clears and emits") << "remove" << s_uri << 1 << false;
        QTest::newRow("change of another URI is ignored") << "change" << s_other << 0 << true;
        QTest::newRow("removal of another URI is ignored") << "remove" << s_other << 0 << true;
        QTest::newRow("addition of another URI is ignored") << "add" << s_other << 0 << true;
    }
    void reactions()
    {
        QFETCH(QString, event);
        QFETCH(QString, uri);
        QFETCH(int, emissions);
        QFETCH(bool, contactAfter);

        const QSharedPointer<FakeMonitor> all(new FakeMonitor);
        const AbstractContact::Ptr contact = fakeContact({});
        all->preload(s_uri, contact);
        // Present from the start, so that the change and removal rows for s_other act on a contact
        // that exists.
        all->preload(s_other, fakeContact({}));
        DefaultContactMonitor monitor(s_uri, all);
        QSignalSpy changed(&monitor, &ContactMonitor::contactChanged);

        if (event == QLatin1String("change"))
            all->change(uri);
        else if (event == QLatin1String("remove"))
            all->remove(uri);
        else
            all->add(uri, fakeContact({}));

        QCOMPARE(changed.count(), emissions);
        // Compares handles, not content: the monitor must still hold the very object that was
        // preloaded, or a null handle after the removal.
        QCOMPARE(monitor.contact(), contactAfter ? contact : AbstractContact::Ptr());
    }

    // Setting null over null changes nothing, yet each call emits. Receivers therefore can't take
    // the signal as proof that the contact is a different one.
    void setContactAlwaysEmits()
    {
        ContactMonitor monitor(s_uri);
        QSignalSpy changed(&monitor, &ContactMonitor::contactChanged);
        monitor.setContact(AbstractContact::Ptr());
        monitor.setContact(AbstractContact::Ptr());
        QCOMPARE(changed.count(), 2);
    }

    void metaObjectNames()
    {
        QCOMPARE(AllContactsMonitor::staticMetaObject.className(), "Amicor::AllContactsMonitor");
        QCOMPARE(ContactMonitor::staticMetaObject.className(), "Amicor::ContactMonitor");
        // Unlike the two classes above, this one is expected outside the namespace.
        QCOMPARE(DefaultContactMonitor::staticMetaObject.className(), "DefaultContactMonitor");
        const QMetaObject &mo = AllContactsMonitor::staticMetaObject;
        // The lookup compares signatures as text and returns -1 if none matches, so parameter
        // types must be spelled as declared, namespace included. String-based connections depend
        // on the same spelling.
        for (const char *signature : {"contactChanged(QString,Amicor::AbstractContact::Ptr)",
                                      "contactAdded(QString,Amicor::AbstractContact::Ptr)", "contactRemoved(QString)",
                                      "initialFetchComplete(bool)"})
            QVERIFY2(mo.indexOfSignal(signature) >= 0, signature);
        QVERIFY(mo.indexOfSlot("emitInitialFetchComplete(bool)") >= 0);
        // These handlers must stay declared as slots: indexOfSlot() doesn't find ordinary methods.
        const QMetaObject &dmo = DefaultContactMonitor::staticMetaObject;
        for (const char *signature : {"onContactAdded(QString,Amicor::AbstractContact::Ptr)",
                                      "onContactChanged(QString,Amicor::AbstractContact::Ptr)",
                                      "onContactRemoved(QString)"})
            QVERIFY2(dmo.indexOfSlot(signature) >= 0, signature);
    }
};

QTEST_GUILESS_MAIN(ContactMonitorsTest)
#include "tst_contactmonitors.moc"
