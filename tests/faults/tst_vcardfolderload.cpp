// SPDX-License-Identifier: LGPL-2.1-or-later
// A persons model over the vCard plug-in while ten thousand cards arrive at once, many
// more than the system's queue of file reports holds: every card becomes one row.

#include "datahome.h"

#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using Amicor::PersonsModel;

class VCardFolderLoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void manyFilesWhileRunning_data();
    void manyFilesWhileRunning();

private:
    DataHome m_data;
    QString m_folder;
};

void VCardFolderLoadTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    m_folder = m_data.vcardFolder();
    QVERIFY(PersonManager::instance());
    QVERIFY(Amicor::PersonPluginManager::dataSource(QStringLiteral("vcard")));
}

void VCardFolderLoadTest::cleanup()
{
    QVERIFY(QDir(m_folder).removeRecursively());
}

void VCardFolderLoadTest::manyFilesWhileRunning_data()
{
    // Cards go round-robin into the folders, relative to the vCard folder; subfolders are
    // made on the way, while the monitor runs.
    QTest::addColumn<QStringList>("folders");
    // Twice as many reports as cards: more than the kernel queues by default (16384), so
    // reports are dropped and the watcher has to ask for a rescan.
    QTest::newRow("all in the folder") << QStringList{QString()};
    QTest::newRow("in subfolders made meanwhile")
        << QStringList{QString(), QStringLiteral("/sub-a"), QStringLiteral("/sub-b/deeper")};
}

void VCardFolderLoadTest::manyFilesWhileRunning()
{
    QFETCH(QStringList, folders);
    QVERIFY(QDir().mkpath(m_folder));
    PersonsModel model;
    QTRY_VERIFY_WITH_TIMEOUT(model.isInitialized(), 30000);
    QCOMPARE(model.rowCount(), 0);

    constexpr int count = 10000;
    QHash<QString, QString> expected; // person URI to name
    for (int i = 0; i < count; ++i) {
        const QString folder = m_folder + folders.at(i % folders.size());
        if (i < folders.size())
            QVERIFY(QDir().mkpath(folder));
        const QString name = QStringLiteral("Person %1").arg(i, 5, 10, QLatin1Char('0'));
        const QString path = folder + QStringLiteral("/card-%1.vcf").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        QVERIFY(file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() + "\r\nEND:VCARD\r\n") > 0);
        file.close();
        expected.insert(QLatin1String("vcard:/") + path, name);
    }
    // Reports arrive in order: once the last card is a row, every report before it was handled.
    const QString last = QLatin1String("vcard:/") + m_folder + QLatin1String("/zz-last.vcf");
    {
        QFile file(m_folder + QLatin1String("/zz-last.vcf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Last\r\nEND:VCARD\r\n") > 0);
    }
    expected.insert(last, QStringLiteral("Last"));

    QTRY_VERIFY_WITH_TIMEOUT(model.indexForPersonUri(last).isValid(), 240000);
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), int(expected.size()), 240000);

    QSet<QString> seen;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const QString personUri = index.data(PersonsModel::PersonUriRole).toString();
        QVERIFY2(!seen.contains(personUri), qPrintable(QStringLiteral("two rows for ") + personUri));
        seen.insert(personUri);
        QVERIFY2(expected.contains(personUri), qPrintable(QStringLiteral("a row for no card: ") + personUri));
        QCOMPARE(index.data(PersonsModel::FormattedNameRole).toString(), expected.value(personUri));
        QCOMPARE(model.rowCount(index), 1);
    }
    QCOMPARE(seen.size(), expected.size());
}

QTEST_MAIN(VCardFolderLoadTest)
#include "tst_vcardfolderload.moc"
