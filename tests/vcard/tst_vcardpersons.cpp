// SPDX-License-Identifier: LGPL-2.1-or-later
// End to end: the core discovers the built vCard plug-in, and a persons model over a
// temporary vCard folder follows the files as they are created, changed and removed.

#include "datahome.h"
#include "cardfiles.h"

#include <basepersonsdatasourcev2.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using Amicor::AbstractContact;
using Amicor::PersonsModel;
namespace PersonPluginManager = Amicor::PersonPluginManager;

// Drives the built plug-in and a live PersonsModel against one temporary data home. Qt Test runs
// initTestCase() first and then the other slots in the order declared, so the cards written there
// are the starting point of modelFollowsFolder(). m_data and m_folder are shared by the slots, and
// path() puts a relative name under the watched folder.
class VCardPersonsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void discovery();
    void modelFollowsFolder();

private:
    QString path(const QString &relative) const { return m_folder + QLatin1Char('/') + relative; }
    static QStringList names(const PersonsModel &model);

    DataHome m_data;
    QString m_folder;
};

// The order matters: the data location is checked before anything is written, and the database
// path and the first cards are in place before a model is built. A check that fails here makes Qt
// Test skip the remaining slots.
void VCardPersonsTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    m_folder = m_data.vcardFolder();
    PersonManager::instance(m_data.filePath(QStringLiteral("persondb")));

    QVERIFY(CardFiles::write(path("alice.vcf"), CardFiles::card(QStringLiteral("Alice"))));
    QVERIFY(CardFiles::write(path("friends/bob.vcard"), CardFiles::card(QStringLiteral("Bob"))));
    // This card sits two folders deep, has an upper-case suffix and no FN line; the model test
    // still expects it, named "Carol Jones" from N:Jones;Carol.
    QVERIFY(CardFiles::write(path("friends/old/CAROL.VCF"),
                             "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Jones;Carol\r\nTEL;CELL:+1 555 0100\r\nEND:VCARD\r\n"));
    // Lies among the cards but has another suffix; the row count of 3 later shows that it is left
    // out.
    QVERIFY(CardFiles::write(path("friends/notes.txt"), "not a card"));
}

QStringList VCardPersonsTest::names(const PersonsModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.data(model.index(row, 0), PersonsModel::FormattedNameRole).toString());
    // Sorted, so the comparisons don't depend on the order of the model's rows.
    names.sort();
    return names;
}

void VCardPersonsTest::discovery()
{
    const QList<Amicor::BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    Amicor::BasePersonsDataSource *vcard = PersonPluginManager::dataSource(QStringLiteral("vcard"));
    QVERIFY2(vcard, "the vCard plug-in was not discovered");
    QVERIFY(sources.contains(vcard));
    QCOMPARE(vcard->sourceIdentifier(), QStringLiteral("vcard"));
    QVERIFY(qobject_cast<Amicor::BasePersonsDataSourceV2 *>(vcard));
}

void VCardPersonsTest::modelFollowsFolder()
{
    PersonsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The spy is attached after the constructor returned, so the one signal counted below must
    // come later, while the test waits.
    QSignalSpy initialized(&model, &PersonsModel::modelInitialized);

    // Filled in the constructor: one row per vCard file.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(names(model), (QStringList{"Alice", "Bob", "Carol Jones"}));
    QTRY_COMPARE(initialized.count(), 1);
    QCOMPARE(initialized.first().at(0).toBool(), true);

    // A new file gives a new row.
    QVERIFY(CardFiles::write(path("dave.vcf"), CardFiles::card(QStringLiteral("Dave"))));
    QTRY_COMPARE(model.rowCount(), 4);
    QCOMPARE(names(model), (QStringList{"Alice", "Bob", "Carol Jones", "Dave"}));

    // A changed file changes its row in place.
    const QPersistentModelIndex alice = model.indexForPersonUri(QLatin1String("vcard:/") + path("alice.vcf"));
    // A persistent index stays with its row while others come and go. Were the change handled as a
    // removal and an insertion, the index would turn invalid and the new name would not show up
    // through it.
    QVERIFY(alice.isValid());
    QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(CardFiles::write(path("alice.vcf"), CardFiles::card(QStringLiteral("Alicia"))));
    QTRY_COMPARE(alice.data(PersonsModel::FormattedNameRole).toString(), QStringLiteral("Alicia"));
    QVERIFY(!dataChanged.isEmpty());
    QCOMPARE(model.rowCount(), 4);

    // A removed file takes its row with it.
    QVERIFY(QFile::remove(path("friends/bob.vcard")));
    QTRY_COMPARE(model.rowCount(), 3);
    QCOMPARE(names(model), (QStringList{"Alicia", "Carol Jones", "Dave"}));

    // So do the files of a new subfolder, and its later changes.
    QVERIFY(CardFiles::write(path("work/team/erin.vcf"), CardFiles::card(QStringLiteral("Erin"))));
    QVERIFY(CardFiles::write(path("work/team/frank.vcf"), CardFiles::card(QStringLiteral("Frank"))));
    QTRY_COMPARE(model.rowCount(), 5);
    QVERIFY(CardFiles::write(path("work/team/frank.vcf"), CardFiles::card(QStringLiteral("Francis"))));
    // Waits for the names, because rewriting frank.vcf leaves the row count at 5 and a count would
    // pass before the change arrived.
    QTRY_COMPARE(names(model), (QStringList{"Alicia", "Carol Jones", "Dave", "Erin", "Francis"}));
    QVERIFY(QFile::remove(path("work/team/erin.vcf")));
    QTRY_COMPARE(model.rowCount(), 4);

    // A contact added through the plug-in manager becomes a file in own/ and a row.
    const QString gina = QString::fromUtf8(CardFiles::card(QStringLiteral("Gina")));
    QVERIFY(PersonPluginManager::addContact({{AbstractContact::VCardProperty, gina}}));
    // Read without waiting: addContact() must have written the file by the time it returns, while
    // the row may follow later. The test doesn't choose the file name, so it takes it from the
    // folder.
    const QStringList own = QDir(path("own")).entryList(QDir::Files);
    QCOMPARE(own.size(), 1);
    QCOMPARE(CardFiles::read(path("own/") + own.first()), gina.toUtf8());
    QTRY_COMPARE(model.rowCount(), 5);
    const QString ginaUri = QLatin1String("vcard:/") + path("own/") + own.first();
    QTRY_VERIFY(model.indexForPersonUri(ginaUri).isValid());
    QCOMPARE(model.indexForPersonUri(ginaUri).data(PersonsModel::FormattedNameRole).toString(), QStringLiteral("Gina"));

    // And deleting it through the manager removes file and row.
    QVERIFY(PersonPluginManager::deleteContact(ginaUri));
    // The file must be gone at once; for the row the test waits.
    QVERIFY(!QFileInfo::exists(path("own/") + own.first()));
    QTRY_COMPARE(model.rowCount(), 4);
    QCOMPARE(names(model), (QStringList{"Alicia", "Carol Jones", "Dave", "Francis"}));
}

QTEST_MAIN(VCardPersonsTest)

#include "tst_vcardpersons.moc"
