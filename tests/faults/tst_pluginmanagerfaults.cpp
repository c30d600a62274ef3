// SPDX-License-Identifier: LGPL-2.1-or-later
// Discovery of data sources in a plug-in folder cluttered with files that are no data
// source: none of them stops discovery, and the sources that do work are all there.

#include "testfiles.h"
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <basepersonsdatasource.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <sys/stat.h>

namespace PersonPluginManager = Amicor::PersonPluginManager;
using Amicor::PersonsModel;

namespace
{
// Matches the whole warning for one file: the anchors leave no room for extra text, the name is
// escaped so that its dot matches only a dot, and the slash before it keeps a longer name with the
// same ending from matching.
QRegularExpression failedSourceWarning(const QString &fileName)
{
    return QRegularExpression(QStringLiteral("^Failed to create data source +\".*\" \".*/%1\"$")
                                  .arg(QRegularExpression::escape(fileName)));
}
} // namespace

// The slots run in the order declared: initTestCase fills the folder and sets the library paths,
// discoverySkipsWhatIsNoSource then checks the list of sources, and theRestWorks reads persons
// through the model.
class PluginManagerFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void discoverySkipsWhatIsNoSource();
    void theRestWorks();

private:
    QTemporaryDir m_dir;
    // Ends in a slash, so file names are appended to it directly.
    QString m_pluginFolder;
};

void PluginManagerFaultsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString data = m_dir.filePath(QStringLiteral("data"));
    // Set before the first look-up of the data location; the comparison below proves that Qt took
    // it over, so the test doesn't read the user's own cards.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), data);
    QVERIFY(QDir().mkpath(data + QLatin1String("/amicorvcard")));
    QVERIFY(writeFile(data + QLatin1String("/amicorvcard/ana.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Card\r\nEND:VCARD\r\n"));
    QVERIFY(PersonManager::instance());

    // A plug-in folder of the test's own, searched before the build's, which holds the
    // vCard plug-in.
    const QString root = m_dir.filePath(QStringLiteral("plugins"));
    // The library path set at the end is the root, not this subfolder.
    m_pluginFolder = root + QLatin1String("/amicor/datasource/");
    QVERIFY(QDir().mkpath(m_pluginFolder));
    const QDir parts(QStringLiteral(FAULTS_PLUGIN_PARTS));
    for (const QString &name : {QStringLiteral("faults_healthysource.so"), QStringLiteral("faults_notasource.so"),
                                QStringLiteral("faults_unloadablesource.so"), QStringLiteral("faults_otherinterface.so"),
                                QStringLiteral("libfaults_plainlibrary.so")}) {
        QVERIFY2(QFile::copy(parts.filePath(name), m_pluginFolder + name), qPrintable(name));
    }
    // Raw material for the damaged copies; were it empty, they would no longer begin like a real
    // plug-in.
    const QByteArray healthy = readFile(m_pluginFolder + QLatin1String("faults_healthysource.so"));
    QVERIFY(!healthy.isEmpty());

    // The fixed seed gives the same bytes on every run. 65536 bytes are filled as 16384 words of
    // four bytes, which leaves none uninitialized.
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QVERIFY(writeFile(m_pluginFolder + QLatin1String("random.so"), noise));
    QVERIFY(writeFile(m_pluginFolder + QLatin1String("empty.so"), QByteArray()));
    QVERIFY(writeFile(m_pluginFolder + QLatin1String("text.so"), "this is no plug-in\n"));
    // Begins like a genuine library but ends with the 64-byte ELF header, so whatever the header
    // refers to is absent.
    QVERIFY(writeFile(m_pluginFolder + QLatin1String("elf-header-only.so"), healthy.left(64)));
    QVERIFY(writeFile(m_pluginFolder + QLatin1String("truncated.so"), healthy.left(healthy.size() / 2)));
    QVERIFY(writeFile(m_pluginFolder + QLatin1String("noise-after-elf-header.so"), healthy.left(64) + noise));
    QVERIFY(QDir().mkdir(m_pluginFolder + QLatin1String("folder.so")));
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere.so")), m_pluginFolder + QLatin1String("dangling.so")));
    // Opening a FIFO for reading normally blocks until a writer comes, so discovery that simply
    // opened this one would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(m_pluginFolder + QLatin1String("fifo.so")).constData(), 0644), 0);

    // Replaces the whole list, so plug-ins installed on the system don't join in.
    QCoreApplication::setLibraryPaths({root, QStringLiteral(AMICOR_BUILD_PLUGINDIR)});
}

void PluginManagerFaultsTest::discoverySkipsWhatIsNoSource()
{
    // Files that are plug-ins of the platform but yield no data source say so.
    QTest::ignoreMessage(QtWarningMsg, failedSourceWarning(QStringLiteral("faults_notasource.so")));
    // An announced message that never arrives fails the test, so both warnings are required, not
    // just tolerated. They must be announced before the discovery below.
    QTest::ignoreMessage(QtWarningMsg, failedSourceWarning(QStringLiteral("faults_unloadablesource.so")));
    const QList<Amicor::BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();

    Amicor::BasePersonsDataSource *healthy = PersonPluginManager::dataSource(QStringLiteral("healthy"));
    Amicor::BasePersonsDataSource *vcard = PersonPluginManager::dataSource(QStringLiteral("vcard"));
    QVERIFY(healthy);
    QVERIFY2(vcard, "the vCard plug-in of the build was not discovered");
    // The look-up by identifier must return the very object in the list, not a second instance.
    QVERIFY(sources.contains(healthy));
    QVERIFY(sources.contains(vcard));
    for (Amicor::BasePersonsDataSource *source : sources)
        QVERIFY(source && !source->sourceIdentifier().isEmpty());
}

void PluginManagerFaultsTest::theRestWorks()
{
    PersonsModel model;
    // The model fills while the event loop runs, so this polls for up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(model.isInitialized(), 30000);
    // Checked by itself because an invalid index would merely give an empty name below.
    QVERIFY(model.indexForPersonUri(QStringLiteral("healthy:/1")).isValid());
    QCOMPARE(model.indexForPersonUri(QStringLiteral("healthy:/1")).data(PersonsModel::FormattedNameRole).toString(),
             QStringLiteral("Healthy Person"));
    const QString ana = QLatin1String("vcard:/") + QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1String("/amicorvcard/ana.vcf");
    QCOMPARE(model.indexForPersonUri(ana).data(PersonsModel::FormattedNameRole).toString(), QStringLiteral("Ana Card"));
}

QTEST_MAIN(PluginManagerFaultsTest)
#include "tst_pluginmanagerfaults.moc"
