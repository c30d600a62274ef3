// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personstestutils.h"
#include "../core/otherwriter.h"

#include <apartstore.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

using namespace Amicor;
using namespace PersonsTest;

namespace
{
// Runs \a statements on a connection of the test's own, as another program would.
QStringList runSql(const QString &path, const QStringList &statements)
{
    // Lives outside the inner block because the connection must be gone before the rows are
    // returned. A file that can't be opened gives an empty list without a warning.
    QStringList firstColumn;
    {
        // The block ends the life of the handle and its queries before removeDatabase() runs; Qt
        // warns that a connection is still in use if one of them is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-raw"));
        db.setDatabaseName(path);
        if (db.open()) {
            for (const QString &statement : statements) {
                QSqlQuery query(db);
                // A failed statement is only reported, and the following ones still run.
                // Statements that return no rows, such as CREATE or INSERT, add nothing to the
                // list, so setup and queries can share this helper.
                if (!query.exec(statement))
                    qWarning() << "raw statement failed" << statement;
                while (query.next())
                    firstColumn.append(query.value(0).toString());
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-raw"));
    return firstColumn;
}

// Gives the raw bytes, so that two calls can show whether a file was touched at all. An unreadable
// file looks like an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorts its own copy, for comparing contact lists whose order the tests don't rely on.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

// Most tests open an ApartStore of their own on a fresh file, so that they can count its signals
// and inspect the file. The finder test uses the shared instances instead, since a finder is not
// handed a store; cleanup() empties those after each test and data row.
class ApartStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Puts the shared database into the temporary folder before any test uses it. The last
        // check makes sure that the shared apart store works on that same file.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        QCOMPARE(PersonManager::instance()->databasePath(), m_dir.filePath(QStringLiteral("persondb")));
        QCOMPARE(ApartStore::instance()->databasePath(), PersonManager::instance()->databasePath());
    }

    void cleanup()
    {
        unmergeAll();
        ApartStore *apart = ApartStore::instance();
        // The loop walks its own copy, so unmarking contacts in the store can't disturb the
        // iterators. Each marked pair is in there once, under one of its two contacts.
        const QMultiHash<QString, QString> marks = apart->allApart();
        for (auto it = marks.cbegin(); it != marks.cend(); ++it)
            QVERIFY(apart->unmarkApart(it.key(), {it.value()}));
    }

    void marksOfAnotherProcessAreAnnounced()
    {
        const QString path = freshFile();
        ApartStore store(path);
        QSignalSpy marked(&store, &ApartStore::markedApart);
        QSignalSpy unmarked(&store, &ApartStore::unmarkedApart);
        const QString a = contactUri(0), b = contactUri(1), c = contactUri(2);
        // The other process names c first, yet the signals below carry (a, c) and (b, c): changes
        // found in the file are announced with the lower URI first, whatever order the writer
        // used.
        QString why;
        // The first mark of a file also makes its table.
        QVERIFY2(changeInAnotherProcess(path, {QStringLiteral("apart"), c, a, b}, &why), qPrintable(why));
        // Retries while running the event loop, which the store needs to notice the change of the
        // file.
        QTRY_COMPARE_WITH_TIMEOUT(marked.size(), 2, 10000);
        QCOMPARE(marked.at(0), (QVariantList{a, c}));
        QCOMPARE(marked.at(1), (QVariantList{b, c}));
        QVERIFY2(changeInAnotherProcess(path, {QStringLiteral("unapart"), a, c}, &why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(unmarked.size(), 1, 10000);
        QCOMPARE(unmarked.at(0), (QVariantList{a, c}));
        QVERIFY(store.isApart(c, b));

        // This store's own change is announced once, not again when the watcher sees the file change.
        QVERIFY(store.markApart(a, {b}));
        QCOMPARE(marked.size(), 3);
        // The count is right already, so a retrying check would pass at once. The fixed wait runs
        // the event loop long enough for a second announcement to turn up.
        QTest::qWait(300);
        QCOMPARE(marked.size(), 3);
        QCOMPARE(unmarked.size(), 1);
    }

    void marksAndSignals()
    {
        ApartStore store(freshFile());
        QSignalSpy marked(&store, &ApartStore::markedApart);
        QSignalSpy unmarked(&store, &ApartStore::unmarkedApart);
        // Here a sorts after b on purpose: the signal (a, b) below then shows that the store's own
        // changes are announced in the caller's order, not in sorted order.
        const QString a = contactUri(1), b = contactUri(0), c = contactUri(2);

        QVERIFY(store.markApart(a, {b, c}));
        QCOMPARE(marked.size(), 2);
        QCOMPARE(marked.at(0), (QVariantList{a, b}));
        QCOMPARE(marked.at(1), (QVariantList{a, c}));
        QVERIFY(store.isApart(a, b));
        QVERIFY(store.isApart(b, a));
        QVERIFY(!store.isApart(b, c));
        QCOMPARE(sorted(store.contactsApartFrom(a)), (QStringList{b, c}));
        QCOMPARE(store.contactsApartFrom(b), QStringList{a});
        QCOMPARE(store.allApart().size(), 2);

        // Marked already, in either order: kept once, not announced again.
        QVERIFY(store.markApart(b, {a}));
        QCOMPARE(marked.size(), 2);
        QCOMPARE(store.allApart().size(), 2);

        // One call mixes a marked pair with one that never was. It succeeds, and only the real
        // change is announced, again in the caller's order (b, a), although the pair was marked as
        // (a, b).
        QVERIFY(store.unmarkApart(b, {a, contactUri(9)}));
        QCOMPARE(unmarked.size(), 1);
        QCOMPARE(unmarked.at(0), (QVariantList{b, a}));
        QVERIFY(!store.isApart(a, b));
        QVERIFY(store.isApart(a, c));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("warning");
        QTest::newRow("a person URI") << contactUri(0) << QStringList{QStringLiteral("amicor://3")} << "not a contact URI";
        QTest::newRow("an empty URI") << QString() << QStringList{contactUri(0)} << "not a contact URI";
        // The valid contact 1 comes before the bad entry, so the empty store checked in refusals()
        // shows that one bad entry refuses the whole call.
        QTest::newRow("apart from itself") << contactUri(0) << QStringList{contactUri(1), contactUri(0)} << "apart from itself";
    }
    void refusals()
    {
        QFETCH(QString, contact);
        QFETCH(QStringList, others);
        QFETCH(QString, warning);
        const QString path = freshFile();
        ApartStore store(path);
        QSignalSpy marked(&store, &ApartStore::markedApart);
        // Must come before the call that warns. It also makes the warning compulsory: the test
        // fails if no message matches.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QVERIFY(!store.markApart(contact, others));
        QCOMPARE(store.error(), PersonManager::ArgumentError);
        QVERIFY(marked.isEmpty());
        QVERIFY(store.allApart().isEmpty());
    }

    void marksSurviveReopening()
    {
        const QString path = freshFile();
        {
            ApartStore store(path);
            QVERIFY(store.markApart(contactUri(0), {contactUri(1)}));
        }
        ApartStore reopened(path);
        // Asks in the opposite order to the mark, so the symmetry must hold for what was read from
        // the file too.
        QVERIFY(reopened.isApart(contactUri(1), contactUri(0)));
    }

    void olderFileOpensUnchanged()
    {
        const QString path = freshFile();
        // A file with a persons table but no apart table. Reading from it, and removing a mark it
        // can't hold, must succeed without changing a byte; only the first real mark adds the
        // table.
        runSql(path, {QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
                      QStringLiteral("INSERT INTO persons VALUES ('fake:/a', 1)"),
                      QStringLiteral("INSERT INTO persons VALUES ('fake:/b', 1)")});
        const QByteArray before = contentOf(path);
        QVERIFY(!before.isEmpty());
        const QString tables = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");

        {
            ApartStore store(path);
            QVERIFY(store.allApart().isEmpty());
            QVERIFY(!store.isApart(QStringLiteral("fake:/a"), QStringLiteral("fake:/c")));
            QVERIFY(store.contactsApartFrom(QStringLiteral("fake:/a")).isEmpty());
            QVERIFY(store.unmarkApart(QStringLiteral("fake:/a"), {QStringLiteral("fake:/c")}));
            QCOMPARE(contentOf(path), before);

            QVERIFY(store.markApart(QStringLiteral("fake:/a"), {QStringLiteral("fake:/c")}));
            QVERIFY(store.isApart(QStringLiteral("fake:/c"), QStringLiteral("fake:/a")));
        }
        QCOMPARE(runSql(path, {tables}), (QStringList{QStringLiteral("apart"), QStringLiteral("persons")}));
        QCOMPARE(runSql(path, {QStringLiteral("SELECT contactID FROM persons WHERE personID = 1 ORDER BY contactID")}),
                 (QStringList{QStringLiteral("fake:/a"), QStringLiteral("fake:/b")}));
    }

    // A mark waits while another program writes, for longer than a change takes (it once
    // gave up after two seconds), and tells the lock as the cause once the wait is over.
    void marksWaitTheirTurn_data()
    {
        QTest::addColumn<bool>("mark");
        QTest::newRow("marking") << true;
        QTest::newRow("unmarking") << false;
    }
    void marksWaitTheirTurn()
    {
        QFETCH(bool, mark);
        const QString path = freshFile();
        ApartStore store(path);
        // Gives the "unmarking" row a pair to remove. The spies are made afterwards, so this mark
        // is not in their counts.
        QVERIFY(store.markApart(contactUri(0), {contactUri(2)}));
        QSignalSpy marked(&store, &ApartStore::markedApart);
        QSignalSpy unmarked(&store, &ApartStore::unmarkedApart);

        QProcess holder;
        holder.start(QStringLiteral(WRITER_PATH), {path, QStringLiteral("hold"), QStringLiteral("3000")});
        // Waits for the writer to say "held", so that the change below meets the lock rather than
        // racing the start of the process.
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        QVERIFY(mark ? store.markApart(contactUri(0), {contactUri(1)}) : store.unmarkApart(contactUri(0), {contactUri(2)}));
        QCOMPARE(store.error(), PersonManager::NoError);
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 0);
        // When marking, contacts 0 and 1 must now be apart (true); when unmarking, 0 and 2 must no
        // longer be (false). Both expected values equal the flag.
        QCOMPARE(store.isApart(contactUri(0), mark ? contactUri(1) : contactUri(2)), mark);
        QCOMPARE(marked.size(), mark ? 1 : 0);
        QCOMPARE(unmarked.size(), mark ? 0 : 1);

        // Held for good: refused, said why, nothing announced.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-holder"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. It is held
        // until the ROLLBACK below, so the store's wait has to run out.
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("BEGIN IMMEDIATE")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't store")));
        QVERIFY(mark ? !store.markApart(contactUri(3), {contactUri(4)}) : !store.unmarkApart(contactUri(0), {contactUri(1)}));
        QCOMPARE(store.error(), PersonManager::LockedError);
        QVERIFY2(store.errorString().contains(QLatin1String("locked by another program")), qPrintable(store.errorString()));
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("ROLLBACK")));
        other.close();
        // Drops the last handle to the connection, which removeDatabase() requires.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("test-holder"));
        QCOMPARE(marked.size(), mark ? 1 : 0);
        QCOMPARE(unmarked.size(), mark ? 0 : 1);
    }

    void foreignFileIsNeverWritten()
    {
        const QString path = freshFile();
        // Has a persons table too, but with other columns, so the table's name alone must not make
        // the store accept the file.
        runSql(path, {QStringLiteral("CREATE TABLE persons (id INTEGER PRIMARY KEY, name TEXT)"),
                      QStringLiteral("INSERT INTO persons (name) VALUES ('Ada')")});
        const QByteArray before = contentOf(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't open the database at")));
        ApartStore store(path);
        QCOMPARE(store.error(), PersonManager::CorruptError);
        QVERIFY(!store.markApart(contactUri(0), {contactUri(1)}));
        QCOMPARE(store.error(), PersonManager::CorruptError);
        QVERIFY(store.allApart().isEmpty());
        // Reading gives an empty result but must not clear the error that opening the file left.
        QCOMPARE(store.error(), PersonManager::CorruptError);
        QCOMPARE(contentOf(path), before);
    }

    void unopenableFile()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't open the database at")));
        ApartStore store(m_dir.path()); // a folder
        QVERIFY(!store.markApart(contactUri(0), {contactUri(1)}));
        QVERIFY(!store.unmarkApart(contactUri(0), {contactUri(1)}));
        QVERIFY(store.allApart().isEmpty());
    }

    // Marks between contacts hold for the persons around them, through merges and unmerges,
    // under the default rule and the others.
    void findersHonourMarks_data()
    {
        QTest::addColumn<DuplicatesFinder::Rules>("rules");
        // The explicit Rules makes the value match the column's type; a bare enumerator would be
        // of another type.
        QTest::newRow("default rule") << DuplicatesFinder::Rules(DuplicatesFinder::NameRule);
        QTest::newRow("all rules") << (DuplicatesFinder::NameRule | DuplicatesFinder::EmailRule | DuplicatesFinder::PhoneRule
                                       | DuplicatesFinder::NormalizedNameRule);
    }
    void findersHonourMarks()
    {
        QFETCH(DuplicatesFinder::Rules, rules);
        const QString ada = QStringLiteral("Ada");
        const auto model = makeModel(QVariantList{ada, ada, ada, ada});
        QVERIFY(ApartStore::instance()->markApart(contactUri(0), {contactUri(2)}));

        QList<Match> results;
        findDuplicates(model.get(), &results, QString(), rules);
        // Four equal names make six pairs; without the marked (0, 2) five are left, ordered by
        // their second row, then by their first.
        QCOMPARE(rowPairs(results), (Pairs{{0, 1}, {1, 2}, {0, 3}, {1, 3}, {2, 3}}));
        findDuplicates(model.get(), &results, contactUri(2), rules);
        QCOMPARE(rowPairs(results), (Pairs{{1, 2}, {2, 3}}));

        // The person that took contact 0 in is apart from 2, and only from 2.
        const QString person = PersonManager::instance()->mergeContacts({contactUri(0), contactUri(1)});
        QVERIFY(!person.isEmpty());
        // Merging changes the rows, so they are looked up by URI from here on.
        const int personRow = model->indexForPersonUri(person).row();
        const int row2 = model->indexForPersonUri(contactUri(2)).row();
        const int row3 = model->indexForPersonUri(contactUri(3)).row();
        findDuplicates(model.get(), &results, person, rules);
        QCOMPARE(rowPairs(results), (Pairs{{qMin(personRow, row3), qMax(personRow, row3)}}));
        findDuplicates(model.get(), &results, QString(), rules);
        // Three persons make three pairs: person and 2, person and 3, 2 and 3. The mark removes
        // the first, which the loop checks in either order.
        QCOMPARE(results.size(), 2);
        for (const Match &match : std::as_const(results))
            QVERIFY(QSet<int>({match.firstIndex.row(), match.secondIndex.row()}) != QSet<int>({personRow, row2}));

        QVERIFY(PersonManager::instance()->unmergeContact(person));
        findDuplicates(model.get(), &results, contactUri(0), rules);
        // Collects the other end of each match by URI, as the rows after the unmerge are not
        // assumed. The mark is still between contacts 0 and 2, so 1 and 3 remain.
        QStringList partners;
        for (const Match &match : std::as_const(results)) {
            const QString first = match.firstIndex.data(PersonsModel::PersonUriRole).toString();
            partners.append(first == contactUri(0) ? match.secondIndex.data(PersonsModel::PersonUriRole).toString() : first);
        }
        QCOMPARE(sorted(partners), (QStringList{contactUri(1), contactUri(3)}));
    }

private:
    QString freshFile()
    {
        // Numbers the files, so no test or data row sees the marks of another or touches the
        // shared "persondb".
        return m_dir.filePath(QStringLiteral("persondb-%1").arg(++m_files));
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

QTEST_MAIN(ApartStoreTest)
#include "tst_apartstore.moc"
