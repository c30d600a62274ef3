// SPDX-License-Identifier: LGPL-2.1-or-later
// Autoload is turned off before the first request. The table is process-wide, so the
// functions below build on each other and run in the order they are declared.

#include "fakedatasource.h"
#include "testsource.h"

#include <personpluginmanager.h>

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

using namespace Amicor;

// Takes the manager from autoload off, through a source added by hand, to autoload on and finally
// an emptied table. The sources-made counter shows when plug-ins really ran.
class PersonPluginManagerNoAutoloadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setLibraryPaths({QStringLiteral(TEST_PLUGIN_ROOT)});
        PersonPluginManager::setAutoloadDataSourcePlugins(false);
    }

    // With autoload off a request finds an empty table and returns at once, without making a
    // plug-in source.
    void requestsLoadNothing()
    {
        QVERIFY(PersonPluginManager::dataSourcePlugins().isEmpty());
        QVERIFY(!PersonPluginManager::dataSource(QStringLiteral("alpha")));
        QCOMPARE(QCoreApplication::instance()->property("testSourcesMade").toInt(), 0);
    }

    void sourcesAddedByHandServe()
    {
        m_fake = new FakeDataSource(QStringLiteral("fake"));
        PersonPluginManager::addDataSource(QStringLiteral("fake"), m_fake);
        QCOMPARE(PersonPluginManager::dataSourcePlugins(), QList<BasePersonsDataSource *>{m_fake});
        QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("fake")), m_fake.data());
        QVERIFY(PersonPluginManager::addContact({}));
        QCOMPARE(m_fake->addedContacts.size(), 1);
        QCOMPARE(QCoreApplication::instance()->property("testSourcesMade").toInt(), 0);
    }

    // Requests made while autoload was off, and the source added by hand, do not count as the
    // discovery having run. Turning it on lets the next request discover, and the fake source
    // stays.
    void autoloadCountsFromTheNextRequest()
    {
        PersonPluginManager::setAutoloadDataSourcePlugins(true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to create data source ")));
        const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();

        // Fake, alpha and beta. The twin was made too, hence 3 in the counter, but it lost its
        // identifier to alpha and has no entry.
        QCOMPARE(sources.size(), 3);
        QVERIFY(sources.contains(m_fake.data()));
        QVERIFY(PersonPluginManager::dataSource(QStringLiteral("alpha")));
        QVERIFY(PersonPluginManager::dataSource(QStringLiteral("beta")));
        QCOMPARE(QCoreApplication::instance()->property("testSourcesMade").toInt(), 3); // alpha, its twin, beta
    }

    void anEmptyTableDeletesEverySource()
    {
        QPointer<BasePersonsDataSource> alpha = PersonPluginManager::dataSource(QStringLiteral("alpha"));
        PersonPluginManager::setDataSourcePlugins({});
        // Both pointers are null without any deferred deletions being run, so an empty table
        // deletes its former sources within the call.
        QVERIFY(!m_fake);
        QVERIFY(!alpha);
        QVERIFY(PersonPluginManager::dataSourcePlugins().isEmpty());
        QVERIFY(!PersonPluginManager::addContact({}));
    }

private:
    QPointer<FakeDataSource> m_fake;
};

QTEST_GUILESS_MAIN(PersonPluginManagerNoAutoloadTest)
#include "tst_personpluginmanager_noautoload.moc"
