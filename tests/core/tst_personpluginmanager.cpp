// SPDX-License-Identifier: LGPL-2.1-or-later
// The plug-in manager's table is process-wide and discovery runs once, so the functions
// below build on each other and run in the order they are declared.

#include "fakedatasource.h"
#include "testsource.h"

#include <personpluginmanager.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace Amicor;

namespace
{
// A source that cannot add or delete contacts.
class ReadOnlySource : public BasePersonsDataSource
{
public:
    QString sourceIdentifier() const override { return QStringLiteral("readonly"); }

protected:
    AllContactsMonitor *createGlobalMonitor() override { return new AllContactsMonitor; }
};

// The counters are dynamic properties on the application object. One that has not been set yet
// gives an invalid QVariant, which toInt() turns into 0, so a test can compare with 0 before a
// plug-in has been loaded.
int testEvents(const char *name)
{
    return QCoreApplication::instance()->property(name).toInt();
}

// No event loop runs while a test function executes, so objects given to deleteLater() would stay
// alive through it. Sending just the DeferredDelete events lets a test look at a source before and
// after its scheduled deletion, and leaves other posted events in the queue.
void runDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList idsOf(const QList<BasePersonsDataSource *> &sources)
{
    // The list is sorted so that a comparison does not depend on the order in which the manager
    // hands out its sources.
    QStringList ids;
    for (const BasePersonsDataSource *source : sources)
        ids.append(source->sourceIdentifier());
    ids.sort();
    return ids;
}
} // namespace

// Follows one manager table from its untouched state through discovery, replacement of single
// sources, edits and replacement of the whole table, and then starts helper processes to see what
// happens at exit. Sources put in by one function stay for the next, reached through the QPointer
// members. The counters on the application object are not reset between functions, so the value 3
// for sources made, reached in discovery, is still the expected one near the end.
class PersonPluginManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Only the test plug-ins: the project's own vCard plug-in must not be found.
        QCoreApplication::setLibraryPaths({QStringLiteral(TEST_PLUGIN_ROOT)});
        // Two of the messages announced in the discovery test are debug messages. Without this
        // rule they might not be output, and QTest::ignoreMessage() fails a test whose announced
        // message does not arrive.
        QLoggingCategory::setFilterRules(QStringLiteral("vt.people.core.debug=true"));
    }

    // An edit must not start discovery. Both calls return false on the empty table, and the
    // counter staying at 0 shows that no plug-in made a source on their behalf.
    void editsBeforeAnyRequestReachNoSource()
    {
        QVERIFY(!PersonPluginManager::addContact({{QStringLiteral("name"), QStringLiteral("Ann")}}));
        QVERIFY(!PersonPluginManager::deleteContact(QStringLiteral("alpha:/1")));
        QCOMPARE(testEvents("testSourcesMade"), 0);
    }

    void discoveryKeepsSourcesAddedByHand()
    {
        // This identifier is also that of a test plug-in, so discovery meets a taken identifier
        // and has to keep the source added by hand.
        m_beta = new FakeDataSource(QStringLiteral("beta"));
        PersonPluginManager::addDataSource(QStringLiteral("beta"), m_beta);
        PersonPluginManager::addDataSource(QStringLiteral("readonly"), new ReadOnlySource);

        // A file that is no plug-in at all, in a second plug-in root.
        QTemporaryDir extraRoot;
        QVERIFY(QDir().mkpath(extraRoot.filePath(QStringLiteral("amicor/datasource"))));
        QFile garbage(extraRoot.filePath(QStringLiteral("amicor/datasource/garbage.so")));
        QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write("no ELF") > 0);
        garbage.close();
        QCoreApplication::setLibraryPaths({QStringLiteral(TEST_PLUGIN_ROOT), extraRoot.path()});
        // The garbage file is already within the library paths here, so an empty map shows that
        // asking for failures does not start discovery by itself.
        QVERIFY(PersonPluginManager::failedDataSourcePlugins().isEmpty());

        // Expected messages have to be announced before the call that outputs them. Each of the
        // four must then arrive once, or the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ignoring \".*/garbage\\.so\": ")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Failed to create data source  \".+\" \".*/tstsource_broken\\.so\"$")));
        // The twin file reports the alpha plug-in's identifier; it is found second.
        QTest::ignoreMessage(QtDebugMsg, R"(Plugin "alpha" was already loaded manually, ignoring...)");
        QTest::ignoreMessage(QtDebugMsg, R"(Plugin "beta" was already loaded manually, ignoring...)");
        // The first request for sources runs discovery over both roots. The paths are set back
        // right after it, because extraRoot and its file are deleted when this function ends.
        const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
        QCoreApplication::setLibraryPaths({QStringLiteral(TEST_PLUGIN_ROOT)});

        QCOMPARE(idsOf(sources), (QStringList{"alpha", "beta", "readonly"}));
        // Each file that gave no source, with the reason; the twin that lost to a taken id is no failure.
        const QMap<QString, QString> failed = PersonPluginManager::failedDataSourcePlugins();
        // The two failures are the garbage file, which cannot be read as a plug-in, and the broken
        // plug-in, which loads but yields no source. Keys are absolute file paths; if the second
        // check fails, the keys present are printed.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.value(QFileInfo(garbage).absoluteFilePath()), QStringLiteral("it holds no Qt plug-in metadata"));
        const QString broken = QStringLiteral(TEST_PLUGIN_ROOT "/amicor/datasource/tstsource_broken.so");
        QVERIFY2(failed.value(broken).startsWith(QLatin1String("VxPluginFactory could not create a Amicor::BasePersonsDataSource")),
                 qPrintable(failed.keys().join(QLatin1Char(' '))));
        QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("beta")), m_beta.data());
        m_alpha = PersonPluginManager::dataSource(QStringLiteral("alpha"));
        QVERIFY(m_alpha);
        // The identifier cannot tell alpha from its twin, as both report the same one, so the
        // object name shows which of them was kept.
        QCOMPARE(m_alpha->objectName(), QStringLiteral("alpha"));
        QVERIFY(!m_alpha->parent());

        // alpha, its twin and the beta plug-in's own source; the two losers go later.
        QCOMPARE(testEvents("testSourcesMade"), 3);
        // The losing sources are only scheduled for deletion: none is gone yet, and two are once
        // the deferred deletions run, the twin and the beta plug-in's own source.
        QCOMPARE(testEvents("testSourcesDeleted"), 0);
        runDeferredDeletions();
        QCOMPARE(testEvents("testSourcesDeleted"), 2);

        // Discovery ran once.
        QCOMPARE(PersonPluginManager::dataSourcePlugins(), sources);
        QCOMPARE(testEvents("testSourcesMade"), 3);
        QVERIFY(!PersonPluginManager::dataSource(QString()));
        QVERIFY(!PersonPluginManager::dataSource(QStringLiteral("vcard")));
    }

    // A source added under a taken identifier is served at once, while the one it replaces lives
    // until the event loop gets to its deferred deletion. Code still holding the old pointer in
    // the same call chain can therefore finish with it.
    void addingUnderATakenIdReplacesLater()
    {
        QPointer<FakeDataSource> first = new FakeDataSource(QStringLiteral("gamma"));
        QPointer<FakeDataSource> second = new FakeDataSource(QStringLiteral("gamma"));
        PersonPluginManager::addDataSource(QStringLiteral("gamma"), first);

        QTest::ignoreMessage(QtWarningMsg, "Attempting to load data source that is already loaded, overriding!");
        PersonPluginManager::addDataSource(QStringLiteral("gamma"), second);
        QCOMPARE(PersonPluginManager::dataSource(QStringLiteral("gamma")), second.data());
        QVERIFY(first);
        runDeferredDeletions();
        QVERIFY(!first);
        QVERIFY(second);

        // Handing in the source that is filed there already must not delete it.
        QTest::ignoreMessage(QtWarningMsg, "Attempting to load data source that is already loaded, overriding!");
        PersonPluginManager::addDataSource(QStringLiteral("gamma"), second);
        runDeferredDeletions();
        QVERIFY(second);
        // The second source stays in the table as gamma, and the edit tests and the table
        // replacement below depend on it.
        m_gamma = second;
    }

    // The result is true as soon as one of beta and gamma accepts. The row in which nobody accepts
    // also needs alpha to decline, since alpha is asked as well.
    void editsAskEveryEditableSource_data()
    {
        QTest::addColumn<bool>("betaAccepts");
        QTest::addColumn<bool>("gammaAccepts");
        QTest::addColumn<bool>("result");

        QTest::newRow("nobody accepts") << false << false << false;
        QTest::newRow("one accepts") << true << false << true;
        QTest::newRow("the other accepts") << false << true << true;
        QTest::newRow("both accept") << true << true << true;
    }

    // An acceptance must not end the round: in every row beta, gamma and alpha each see exactly
    // one add and one delete. The read-only source is in the table too and must neither break the
    // round nor turn the result true.
    void editsAskEveryEditableSource()
    {
        QFETCH(bool, betaAccepts);
        QFETCH(bool, gammaAccepts);
        QFETCH(bool, result);
        QVERIFY(m_alpha && m_beta && m_gamma);

        m_beta->acceptEdits = betaAccepts;
        m_gamma->acceptEdits = gammaAccepts;
        // The sources outlive a data row, so the recorded calls of the previous row have to be
        // cleared. Alpha's counters cannot be cleared in this way and are compared with their
        // value from before the calls.
        m_beta->addedContacts.clear();
        m_gamma->addedContacts.clear();
        m_beta->deletedUris.clear();
        m_gamma->deletedUris.clear();
        const int alphaAdds = m_alpha->property("addContactCalls").toInt();
        const int alphaDeletes = m_alpha->property("deleteContactCalls").toInt();

        const QVariantMap properties{{QStringLiteral("name"), QStringLiteral("Ann")}};
        QCOMPARE(PersonPluginManager::addContact(properties), result);
        // The URI begins with beta, yet gamma and alpha are asked to delete it too: the manager
        // does not route by the URI's prefix.
        QCOMPARE(PersonPluginManager::deleteContact(QStringLiteral("beta:/1")), result);

        QCOMPARE(m_beta->addedContacts, QList<QVariantMap>{properties});
        QCOMPARE(m_gamma->addedContacts, QList<QVariantMap>{properties});
        QCOMPARE(m_alpha->property("addContactCalls").toInt(), alphaAdds + 1);
        QCOMPARE(m_beta->deletedUris, QStringList{QStringLiteral("beta:/1")});
        QCOMPARE(m_gamma->deletedUris, QStringList{QStringLiteral("beta:/1")});
        QCOMPARE(m_alpha->property("deleteContactCalls").toInt(), alphaDeletes + 1);
    }

    void replacingTheTableDeletesTheOldSourcesAtOnce()
    {
        // QPointers turn null when their object is deleted, so they show which of the old sources
        // survived. The four are alpha, beta, gamma and readonly.
        QList<QPointer<BasePersonsDataSource>> old;
        for (BasePersonsDataSource *source : PersonPluginManager::dataSourcePlugins())
            old.append(source);
        QCOMPARE(old.size(), 4);

        auto *fresh = new FakeDataSource(QStringLiteral("fresh"));
        // Gamma is in the old and in the new table, so it must be kept while the other three are
        // deleted.
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fresh"), fresh}, {QStringLiteral("gamma"), m_gamma}});

        // A deleted source has a null data(), which differs from gamma, so both sides are true.
        // For gamma both are false. A surviving source other than gamma would give false against
        // true and fail. No deferred deletions are run first, as these must happen within the
        // call.
        for (const QPointer<BasePersonsDataSource> &source : std::as_const(old))
            QCOMPARE(source.isNull(), source.data() != static_cast<BasePersonsDataSource *>(m_gamma.data()));
        QCOMPARE(idsOf(PersonPluginManager::dataSourcePlugins()), (QStringList{"fresh", "gamma"}));
        QVERIFY(!PersonPluginManager::dataSource(QStringLiteral("alpha")));

        // The table counts as loaded: no discovery, even with autoload on.
        PersonPluginManager::setAutoloadDataSourcePlugins(true);
        PersonPluginManager::dataSourcePlugins();
        QCOMPARE(testEvents("testSourcesMade"), 3);
    }

    void sourcesAreDeletedAtExit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("main returns") << "return";
        QTest::newRow("exit from the event loop") << "exit-in-loop";
        QTest::newRow("application never deleted") << "leak-application";
    }

    // Deletion at exit can only be seen from outside, so a helper process does the work and its
    // standard output is read once it has finished. A crash during shutdown would show in the exit
    // status, a failure code in the exit code.
    void sourcesAreDeletedAtExit()
    {
        QFETCH(QString, how);
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AMICOR_TEST_REPORT_DELETION"), QStringLiteral("1"));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(EXITHELPER_PATH), {QStringLiteral(TEST_PLUGIN_ROOT), how});
        QVERIFY(helper.waitForFinished());

        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QStringList lines = QString::fromLocal8Bit(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // value(0) gives an empty string if the helper printed nothing, so the comparison fails
        // and returns before removeFirst() touches an empty list.
        QCOMPARE(lines.value(0), QStringLiteral("sources 3"));
        lines.removeFirst();
        // The twin was only scheduled for deletion: whether that ran depends on the event loop.
        lines.removeAll(QStringLiteral("deleted alphatwin"));
        // The order in which the sources are deleted is not part of the check.
        lines.sort();
        QCOMPARE(lines, (QStringList{"deleted alpha", "deleted beta", "deleted hand-made"}));
    }

private:
    // The manager owns the sources. These pointers turn null when it deletes them, so a later
    // function can check that what it builds on is still there.
    QPointer<FakeDataSource> m_beta;
    QPointer<FakeDataSource> m_gamma;
    QPointer<BasePersonsDataSource> m_alpha;
};

QTEST_GUILESS_MAIN(PersonPluginManagerTest)
#include "tst_personpluginmanager.moc"
