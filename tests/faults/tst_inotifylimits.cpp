// SPDX-License-Identifier: LGPL-2.1-or-later
// The vCard folder monitor when the system's inotify limits are reached: no watch left,
// watches running out halfway through the tree, or no inotify instance at all. The
// monitor still loads and follows every card, and the process is told once. The
// kernel's own limit is met too, in a user namespace, where the machine allows one.

#include "testfiles.h"
#include "datahome.h"
#include "amicorvcard.h"

#include <vxdirwatch_p.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace
{
bool writeCard(const QString &path, const QString &name)
{
    return writeFile(path, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() + "\r\nEND:VCARD\r\n");
}
} // namespace

class InotifyLimitsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void monitorLoads_data();
    void monitorLoads();
    void kernelLimit();

private:
    DataHome m_data;
    QString m_folder;
    QStringList m_uris;
};

void InotifyLimitsTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    m_folder = m_data.vcardFolder();
    QCOMPARE(AmicorVCard::vcardsLocation(), m_folder);
    for (const char *relative : {"/top.vcf", "/one/a.vcf", "/one/two/b.vcf", "/one/two/three/c.vcf", "/other/d.vcf"}) {
        const QString path = m_folder + QLatin1String(relative);
        QVERIFY(writeCard(path, QFileInfo(path).baseName()));
        m_uris.append(AmicorVCard::contactUri(path));
    }
    m_uris.sort();
}

void InotifyLimitsTest::cleanup()
{
    vxDirWatchSetWatchLimitForTesting(-1);
    vxDirWatchSetInotifyUnavailableForTesting(false);
    vxDirWatchSetPollIntervalForTesting(5000);
    QFile::remove(m_folder + QLatin1String("/one/two/three/late.vcf"));
}

void InotifyLimitsTest::monitorLoads_data()
{
    QTest::addColumn<int>("watchLimit");
    QTest::addColumn<bool>("noInstance");
    QTest::addColumn<QString>("warning");
    // Changes are still seen: without inotify the watcher falls back to QFileSystemWatcher;
    // the folders that got no watch are listed again periodically. The tree has 5 folders.
    QTest::newRow("no watch left") << 0 << false
                                   << QStringLiteral("inotify watch limit reached (fs.inotify.max_user_watches): 5 folders");
    QTest::newRow("watches run out in the tree")
        << 2 << false << QStringLiteral("inotify watch limit reached (fs.inotify.max_user_watches): 3 folders");
    QTest::newRow("no inotify instance") << -1 << true << QStringLiteral("could not create an inotify instance");
}

void InotifyLimitsTest::monitorLoads()
{
    QFETCH(int, watchLimit);
    QFETCH(bool, noInstance);
    QFETCH(QString, warning);

    vxDirWatchSetWatchLimitForTesting(watchLimit);
    vxDirWatchSetPollIntervalForTesting(50);
    vxDirWatchSetInotifyUnavailableForTesting(noInstance);
    // Once: a second warning of the kind fails the test.
    const QRegularExpression pattern(QRegularExpression::escape(warning));
    QTest::ignoreMessage(QtWarningMsg, pattern);
    QTest::failOnWarning(pattern);

    // Monitors come and go (a data source makes a new one for each new user): still once.
    for (int round = 0; round < 3; ++round) {
        AmicorVCard monitor;
        QVERIFY(monitor.isInitialFetchComplete());
        QVERIFY(monitor.initialFetchSuccess());
        QCOMPARE(monitor.contacts().keys(), m_uris);
        if (round == 0) {
            const QString late = m_folder + QLatin1String("/one/two/three/late.vcf");
            QVERIFY(writeCard(late, QStringLiteral("Late")));
            QTRY_VERIFY_WITH_TIMEOUT(monitor.contacts().contains(AmicorVCard::contactUri(late)), 30000);
            QVERIFY(QFile::remove(late));
            QTRY_VERIFY_WITH_TIMEOUT(!monitor.contacts().contains(AmicorVCard::contactUri(late)), 30000);
        }
    }
}

void InotifyLimitsTest::kernelLimit()
{
    // The kernel's own limit, in a user namespace of the test's own where it can be set:
    // the test runs itself again there, with room for 3 of the tree's 5 folders.
    if (qEnvironmentVariableIsSet("AMICOR_TEST_IN_USER_NAMESPACE")) {
        vxDirWatchSetPollIntervalForTesting(50);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "inotify watch limit reached \\(fs.inotify.max_user_watches\\): 2 folders are listed every 0.05 s")));
        AmicorVCard monitor;
        QCOMPARE(monitor.contacts().keys(), m_uris);
        const QString late = m_folder + QLatin1String("/one/two/three/late.vcf");
        QVERIFY(writeCard(late, QStringLiteral("Late")));
        QTRY_VERIFY_WITH_TIMEOUT(monitor.contacts().contains(AmicorVCard::contactUri(late)), 30000);
        return;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("AMICOR_TEST_IN_USER_NAMESPACE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-Ur"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("echo 3 > /proc/sys/user/max_inotify_watches || exit 77; exec \"$0\" kernelLimit"),
                 QCoreApplication::applicationFilePath()});
    if (!child.waitForStarted())
        QSKIP("unshare is not installed");
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    if (child.exitCode() == 77 || (child.exitCode() != 0 && output.startsWith("unshare:")))
        QSKIP("no user namespace with its own inotify limit here");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : InotifyLimitsTest::kernelLimit()"), output.constData());
}

QTEST_GUILESS_MAIN(InotifyLimitsTest)
#include "tst_inotifylimits.moc"
