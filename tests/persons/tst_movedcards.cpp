// SPDX-License-Identifier: LGPL-2.1-or-later
// A data folder copied to another place (a new machine, --data-dir on a copy): the merges
// and marks stored under the old card folder's path follow their cards to the new one.
#include "personstestutils.h"

#include <apartstore.h>
#include <datahome.h>

#include <QtCore/QStandardPaths>

using namespace Amicor;
using namespace PersonsTest;

// Each row stores a merge of a.vcf with sub/b.vcf and a mark between a.vcf and c.vcf under the old
// folder's URIs, then starts a persons model on contacts that may lie under the new folder.
// Starting the model is what moves the entries, so everything stored has to be in place before it.
class MovedCardsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        // The database path is given with this first call; the later calls to instance() pass none
        // and work on the same store.
        PersonManager::instance(m_data.filePath(QStringLiteral("persondb")));
    }

    // The stores outlive a data row, so merges and marks left behind would change the outcome of
    // the next one.
    void cleanup()
    {
        unmergeAll();
        ApartStore *marks = ApartStore::instance();
        // Holds its own copy of the pairs, so removing marks inside the loop does not disturb the
        // iteration.
        const QMultiHash<QString, QString> pairs = marks->allApart();
        for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
            QVERIFY(marks->unmarkApart(it.key(), {it.value()}));
    }

    void followsTheFolder_data()
    {
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("mergedHere"); // a merge made here before the model starts
        QTest::addColumn<QStringList>("expected");   // the old person's contacts afterwards

        QTest::newRow("copied folder") << QStringList{"a.vcf", "sub/b.vcf", "c.vcf"} << QStringList{}
                                       << QStringList{here("a.vcf"), here("sub/b.vcf")};
        // With an empty loaded list the test supplies the contacts under their old URIs, and
        // nothing may move.
        QTest::newRow("the old cards still there") << QStringList{} << QStringList{} << QStringList{old("a.vcf"), old("sub/b.vcf")};
        // Cards move one by one: a.vcf is found in the new folder and follows, sub/b.vcf is not
        // and keeps its old URI.
        QTest::newRow("one card gone in the copy") << QStringList{"a.vcf"} << QStringList{}
                                                   << QStringList{here("a.vcf"), old("sub/b.vcf")};
        // The new a.vcf already belongs to a person with c.vcf, so the old entry for it stays as
        // it was and just sub/b.vcf moves.
        QTest::newRow("a card merged here already stays in its person")
            << QStringList{"a.vcf", "sub/b.vcf", "c.vcf"} << QStringList{"a.vcf", "c.vcf"}
            << QStringList{old("a.vcf"), here("sub/b.vcf")};
    }
    void followsTheFolder()
    {
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, mergedHere);
        QFETCH(QStringList, expected);

        PersonManager *store = PersonManager::instance();
        const QString person = store->mergeContacts({old("a.vcf"), old("sub/b.vcf")});
        QVERIFY(!person.isEmpty());
        QVERIFY(ApartStore::instance()->markApart(old("a.vcf"), {old("c.vcf")}));
        if (!mergedHere.isEmpty())
            QVERIFY(!store->mergeContacts({here(mergedHere.at(0)), here(mergedHere.at(1))}).isEmpty());

        QMap<QString, AbstractContact::Ptr> contacts;
        for (const QString &file : std::as_const(loaded))
            contacts.insert(here(file), namedContact(file));
        if (loaded.isEmpty()) {
            for (const QString &file : {QStringLiteral("a.vcf"), QStringLiteral("sub/b.vcf"), QStringLiteral("c.vcf")})
                contacts.insert(old(file), namedContact(file));
        }
        // The old URIs are matched with the loaded contacts while the model is set up.
        const std::unique_ptr<PersonsModel> model = makeModel(contacts);

        QStringList members = store->contactsForPersonUri(person);
        members.sort();
        expected.sort();
        QCOMPARE(members, expected);
        const QModelIndex row = model->indexForPersonUri(person);
        // Children are counted just when every expected contact is loaded. In the last two rows an
        // old URI has no contact behind it, so the count is skipped.
        const bool bothHere = std::all_of(expected.cbegin(), expected.cend(), [&](const QString &uri) { return contacts.contains(uri); });
        if (bothHere)
            QCOMPARE(model->rowCount(row), 2);
        // The mark moved with its card wherever the card did.
        const QString markedCard = expected.contains(here("a.vcf")) ? here("a.vcf") : old("a.vcf");
        // The other end of the mark moves if c.vcf is loaded here and a.vcf moved too. In the last
        // row a.vcf stays old, so the mark is looked for between the two old URIs even though the
        // new c.vcf exists.
        const QString other = contacts.contains(here("c.vcf")) && markedCard == here("a.vcf") ? here("c.vcf") : old("c.vcf");
        QVERIFY(ApartStore::instance()->isApart(markedCard, other));
    }

private:
    static QString old(const QString &file) { return QStringLiteral("vcard://home/ada/.local/share/amicorvcard/") + file; }
    // Asks for the data location on each call, so it follows the folder in force at that time.
    static QString here(const QString &file)
    {
        return QLatin1String("vcard:/") + QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/amicorvcard/") + file;
    }

    DataHome m_data;
};

// No pixmaps or windows are involved, so a core application is enough.
QTEST_GUILESS_MAIN(MovedCardsTest)
#include "tst_movedcards.moc"
