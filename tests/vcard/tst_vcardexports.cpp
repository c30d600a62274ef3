// SPDX-License-Identifier: LGPL-2.1-or-later
// End to end: a persons model over a folder of whole address-book exports. Every card
// is a row; editing, adding and removing one card of an export changes just its row,
// and a merge of an export's first card survives all of it.

#include "datahome.h"
#include "cardfiles.h"

#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using Amicor::PersonsModel;
namespace PersonPluginManager = Amicor::PersonPluginManager;

namespace
{
QByteArray card(const QByteArray &version, const QByteArray &properties)
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + properties + "END:VCARD\r\n";
}
} // namespace

class VCardExportsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyCardARow();

private:
    QString path(const QString &relative) const { return m_folder + QLatin1Char('/') + relative; }
    QString uri(const QString &relative, const QString &key = QString()) const
    {
        return QLatin1String("vcard:/") + path(relative) + (key.isEmpty() ? QString() : QLatin1Char('#') + key);
    }
    static QStringList names(const PersonsModel &model);

    DataHome m_data;
    QString m_folder;
};

void VCardExportsTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    m_folder = m_data.vcardFolder();
    PersonManager::instance(m_data.filePath(QStringLiteral("persondb")));
}

QStringList VCardExportsTest::names(const PersonsModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.data(model.index(row, 0), PersonsModel::FormattedNameRole).toString());
    names.sort();
    return names;
}

void VCardExportsTest::everyCardARow()
{
    const QByteArray phone = card("2.1", "N:Picard;Jean-Luc\r\nTEL;CELL:+1 555 1701\r\n")
        + card("2.1", "N:Riker;William\r\n");
    const QByteArray mail = card("3.0", "FN:Deanna Troi\r\nUID:troi\r\n") + card("3.0", "FN:Beverly Crusher\r\nUID:crusher\r\n");
    const QByteArray web = card("4.0", "FN:Jean-Luc Picard\r\nEMAIL:captain@example.net\r\n")
        + card("4.0", "FN:Data\r\nUID:data\r\n");
    QVERIFY(CardFiles::write(path("phone.vcf"), phone));
    QVERIFY(CardFiles::write(path("mail.vcf"), mail));
    QVERIFY(CardFiles::write(path("web/web.vcf"), web));
    // Merges stored before the files gained cards refer to their first cards.
    const QString picard = PersonManager::instance()->mergeContacts({uri("phone.vcf"), uri("web/web.vcf")});
    QVERIFY(!picard.isEmpty());

    PersonsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(names(model), (QStringList{"Beverly Crusher", "Data", "Deanna Troi", "Jean-Luc Picard", "William Riker"}));
    const QPersistentModelIndex person = model.indexForPersonUri(picard);
    QVERIFY(person.isValid());
    QCOMPARE(model.rowCount(person), 2);
    QCOMPARE(person.data(PersonsModel::PhoneNumberRole).toString(), QStringLiteral("+1 555 1701"));
    const QPersistentModelIndex troi = model.indexForPersonUri(uri("mail.vcf"));
    const QPersistentModelIndex crusher = model.indexForPersonUri(uri("mail.vcf", QStringLiteral("crusher")));
    QVERIFY(troi.isValid());
    QVERIFY(crusher.isValid());

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // Editing a card of an export: its row changes in place, no row comes or goes.
    QVERIFY(CardFiles::write(path("mail.vcf"),
                             card("3.0", "FN:Deanna Troi\r\nUID:troi\r\n") + card("3.0", "FN:Beverly Howard\r\nUID:crusher\r\n")));
    QTRY_COMPARE(crusher.data(PersonsModel::FormattedNameRole).toString(), QStringLiteral("Beverly Howard"));
    QCOMPARE(inserted.count() + removed.count(), 0);

    // A card added to the file that holds a merged first card, and one removed from it.
    QVERIFY(CardFiles::write(path("phone.vcf"), phone + card("2.1", "N:La Forge;Geordi\r\n")));
    QTRY_COMPARE(names(model).size(), 6);
    QCOMPARE(removed.count(), 0);
    QVERIFY(CardFiles::write(path("phone.vcf"), card("2.1", "N:Picard;Jean-Luc\r\nTEL;CELL:+1 555 1701\r\n")
                                                    + card("2.1", "N:La Forge;Geordi\r\n")));
    QTRY_VERIFY(!names(model).contains(QStringLiteral("William Riker")));
    QCOMPARE(names(model), (QStringList{"Beverly Howard", "Data", "Deanna Troi", "Geordi La Forge", "Jean-Luc Picard"}));
    QCOMPARE(person.data(PersonsModel::PersonUriRole).toString(), picard);
    QCOMPARE(model.rowCount(person), 2);

    // Deleting one card through the plug-in manager leaves the others in the file.
    QVERIFY(PersonPluginManager::deleteContact(uri("web/web.vcf", QStringLiteral("data"))));
    QTRY_VERIFY(!names(model).contains(QStringLiteral("Data")));
    QCOMPARE(CardFiles::read(path("web/web.vcf")), card("4.0", "FN:Jean-Luc Picard\r\nEMAIL:captain@example.net\r\n"));
    QCOMPARE(model.rowCount(person), 2);
    QVERIFY(troi.isValid());
    QCOMPARE(troi.data(PersonsModel::FormattedNameRole).toString(), QStringLiteral("Deanna Troi"));
}

QTEST_MAIN(VCardExportsTest)

#include "tst_vcardexports.moc"
