// SPDX-License-Identifier: LGPL-2.1-or-later
#include "otherwriter.h"

#include <personmanager.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QTest>

#include <memory>

namespace
{
// The name of the test's own connection. It differs from the store's, and the helpers below add it
// and remove it again on each call, so one name is enough.
const QString s_inspector = QStringLiteral("inspector");

// Runs \a statements on the file through a connection of the test's own, so that what
// it reads is what the store committed, not what its connection happens to see.
QStringList runOnFile(const QString &path, const QStringList &statements)
{
    QStringList rows;
    {
        // The database and its queries live in this inner block because Qt wants no copy of the
        // connection left when removeDatabase() is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_inspector);
        db.setDatabaseName(path);
        if (!db.open())
            return {QStringLiteral("<cannot open>")};
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            // A failed statement becomes a row of the result, so the comparison in the test shows
            // which one it was. The loop below then finds nothing to read.
            if (!query.exec(statement))
                rows.append(QStringLiteral("<failed: %1>").arg(statement));
            while (query.next()) {
                QStringList columns;
                for (int i = 0; i < query.record().count(); ++i)
                    columns.append(query.value(i).toString());
                // A row of several columns reads as "x:/a=1", the same form that seed() takes.
                rows.append(columns.join(QLatin1Char('=')));
            }
        }
    }
    QSqlDatabase::removeDatabase(s_inspector);
    // SQL promises no order without ORDER BY. Expected lists must therefore be written in sorted
    // order.
    rows.sort();
    return rows;
}

// The stored rows as "contact=person", sorted.
QStringList storedRows(const QString &path)
{
    return runOnFile(path, {QStringLiteral("SELECT contactID, personID FROM persons")});
}

// Person numbers must be stored as numbers, or MAX() and the lookups go astray.
int rowsWithTextNumbers(const QString &path)
{
    // SQLite keeps a type with each value, so the declared type of the column does not prove that
    // a number was stored as one. As text, "10" would sort before "9".
    return runOnFile(path, {QStringLiteral("SELECT COUNT(*) FROM persons WHERE typeof(personID) != 'integer'")})
        .value(0)
        .toInt();
}

// "contact=person" rows written straight into the file.
void seed(const QString &path, const QStringList &rows)
{
    {
        // A separate connection again, so the store under test is not told of these rows and has
        // to find them in the file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_inspector);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString &row : rows) {
            QSqlQuery query(db);
            // The table must exist already. It does once a store has been opened on the file,
            // which init() sees to.
            query.prepare(QStringLiteral("INSERT INTO persons VALUES (?, ?)"));
            // Splits at the first "=", so a contact URI used for seeding can't contain one.
            query.addBindValue(row.section(QLatin1Char('='), 0, 0));
            // Bound as an int, for the reason given at rowsWithTextNumbers().
            query.addBindValue(row.section(QLatin1Char('='), 1).toInt());
            QVERIFY(query.exec());
        }
    }
    QSqlDatabase::removeDatabase(s_inspector);
}
} // namespace

// Each test works on a store in a folder of its own and checks three things against each other:
// what the call returned, which signals came and in what order (m_events), and what another
// connection finds in the file.
class PersonManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and before each row of its data, so the person numbers start afresh
    // every time.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_events.clear();
        m_store = openStore(path());
    }

    void cleanup()
    {
        // One store at a time: the connection name is fixed.
        m_store.reset();
        // Comes after the store has closed, so that the file is no longer open when its folder is
        // deleted.
        m_dir.reset();
    }

    void merge_data()
    {
        // "existing" is seeded, "ids" is merged, and the other columns say what should come of it.
        // A null "personUri" means that the merge is refused, and then rows and events must show
        // no trace of it.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("personUri");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("two loose contacts make person 1")
            << QStringList{} << QStringList{"x:/a", "x:/b"} << "amicor://1" << QStringList{"x:/a=1", "x:/b=1"}
            << QStringList{"added x:/a amicor://1", "added x:/b amicor://1"};
        // The highest number in use is 4, so the new person is 5. The gap at 2 and 3 is not
        // filled.
        QTest::newRow("new person after the highest number")
            << QStringList{"x:/a=1", "x:/b=1", "x:/c=4", "x:/d=4"} << QStringList{"x:/e", "x:/f"} << "amicor://5"
            << QStringList{"x:/a=1", "x:/b=1", "x:/c=4", "x:/d=4", "x:/e=5", "x:/f=5"}
            << QStringList{"added x:/e amicor://5", "added x:/f amicor://5"};
        // Only x:/c is announced. x:/p was in person 3 before and stays there.
        QTest::newRow("loose contact joins a person")
            << QStringList{"x:/p=3"} << QStringList{"amicor://3", "x:/c"} << "amicor://3"
            << QStringList{"x:/c=3", "x:/p=3"} << QStringList{"added x:/c amicor://3"};
        QTest::newRow("a single person URI may stand anywhere")
            << QStringList{"x:/p=3"} << QStringList{"x:/c", "amicor://3", "x:/d"} << "amicor://3"
            << QStringList{"x:/c=3", "x:/d=3", "x:/p=3"}
            << QStringList{"added x:/c amicor://3", "added x:/d amicor://3"};
        // The first person listed is the target, though 2 is the lower number. All the removals
        // are announced before the first addition, and the loose contact comes last.
        QTest::newRow("later persons fold into the first")
            << QStringList{"x:/p=5", "x:/q=2", "x:/r=2"} << QStringList{"amicor://5", "amicor://2", "x:/c"}
            << "amicor://5" << QStringList{"x:/c=5", "x:/p=5", "x:/q=5", "x:/r=5"}
            << QStringList{"removed x:/q", "removed x:/r", "added x:/q amicor://5", "added x:/r amicor://5",
                           "added x:/c amicor://5"};
        // Taken for a person to fold in, the target would have its own contacts removed and added
        // again.
        QTest::newRow("the target listed again is skipped")
            << QStringList{"x:/p=5"} << QStringList{"amicor://5", "amicor://5", "x:/c"} << "amicor://5"
            << QStringList{"x:/c=5", "x:/p=5"} << QStringList{"added x:/c amicor://5"};
        // Quotes and SQL in a URI must reach the table as plain text. The rows are in sorted
        // order, the double quote before the "o", while the events keep the order of the merge.
        QTest::newRow("contact URIs are stored verbatim")
            << QStringList{} << QStringList{"x:/o'brien", "x:/\"); DROP TABLE persons; --"} << "amicor://1"
            << QStringList{"x:/\"); DROP TABLE persons; --=1", "x:/o'brien=1"}
            << QStringList{"added x:/o'brien amicor://1", "added x:/\"); DROP TABLE persons; -- amicor://1"};
        // A contact that is already stored makes the whole call fail, and x:/c is not kept either.
        // mergeGroups() differs: there such a contact stands for its person.
        QTest::newRow("a merged contact can't be merged again")
            << QStringList{"x:/a=1", "x:/b=1"} << QStringList{"x:/c", "x:/a"} << QString()
            << QStringList{"x:/a=1", "x:/b=1"} << QStringList{};
        // x:/q is to move from person 2 to 5, but x:/p is stored already and makes the merge fail.
        // The move has to be rolled back, and no signal may have gone out for it.
        QTest::newRow("a failure undoes the moves too")
            << QStringList{"x:/p=5", "x:/q=2"} << QStringList{"amicor://5", "amicor://2", "x:/p"} << QString()
            << QStringList{"x:/p=5", "x:/q=2"} << QStringList{};
        // The second x:/a meets the first within the same call, which counts as a merged contact
        // just the same.
        QTest::newRow("a contact listed twice") << QStringList{} << QStringList{"x:/a", "x:/a"} << QString()
                                                << QStringList{} << QStringList{};
        // A merge takes at least two URIs. With one, no person is made for a lone contact.
        QTest::newRow("one contact is no merge") << QStringList{"x:/a=1"} << QStringList{"x:/b"} << QString()
                                                 << QStringList{"x:/a=1"} << QStringList{};
        QTest::newRow("nothing to merge") << QStringList{} << QStringList{} << QString() << QStringList{}
                                          << QStringList{};
    }

    void merge()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, ids);
        QFETCH(QString, personUri);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, events);

        seed(path(), existing);
        const QString result = m_store->mergeContacts(ids);

        QCOMPARE(result, personUri);
        // QCOMPARE takes a null and an empty string for equal, so the null has to be checked by
        // itself.
        QCOMPARE(result.isNull(), personUri.isNull());
        QCOMPARE(m_events, events);
        QCOMPARE(storedRows(path()), rows);
        QCOMPARE(rowsWithTextNumbers(path()), 0);
    }

    // Many groups in one transaction, each contact standing for the person it belongs to
    // when the store writes. A group is a space-separated list of URIs.
    void mergeGroups_data()
    {
        // "persons" holds one URI for each group, in the order of the groups. An empty list means
        // that the whole batch was refused.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("persons");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("events");

        // x:/b is in person 1, so the group means "person 1 and x:/c". mergeContacts() would
        // refuse the same list.
        QTest::newRow("a contact stands for its person")
            << QStringList{"x:/a=1", "x:/b=1"} << QStringList{"x:/b x:/c"} << QStringList{"amicor://1"}
            << QStringList{"x:/a=1", "x:/b=1", "x:/c=1"} << QStringList{"added x:/c amicor://1"};
        // x:/b changes persons, which is announced as a removal followed by an addition.
        QTest::newRow("contacts of two persons join them")
            << QStringList{"x:/a=1", "x:/b=2"} << QStringList{"x:/a x:/b"} << QStringList{"amicor://1"}
            << QStringList{"x:/a=1", "x:/b=1"} << QStringList{"removed x:/b", "added x:/b amicor://1"};
        // All three entries come down to person 1. The group still gets its URI back, but there is
        // nothing to store or announce.
        QTest::newRow("one person already changes nothing")
            << QStringList{"x:/a=1", "x:/b=1"} << QStringList{"x:/a x:/b amicor://1"} << QStringList{"amicor://1"}
            << QStringList{"x:/a=1", "x:/b=1"} << QStringList{};
        // When the third group is handled, x:/b already belongs to person 1 through the first.
        // Looking the contacts up once before the batch would miss that and make a third person.
        QTest::newRow("a later group takes up an earlier one")
            << QStringList{} << QStringList{"x:/a x:/b", "x:/c x:/d", "x:/b x:/e"}
            << QStringList{"amicor://1", "amicor://2", "amicor://1"}
            << QStringList{"x:/a=1", "x:/b=1", "x:/c=2", "x:/d=2", "x:/e=1"}
            << QStringList{"added x:/a amicor://1", "added x:/b amicor://1", "added x:/c amicor://2", "added x:/d amicor://2",
                           "added x:/e amicor://1"};
        // The highest number is 3, so the two new persons get 4 and 5. The second must count the
        // first, which is not committed yet. The third group joins person 1 and uses up no number.
        QTest::newRow("new persons of one batch number on from the highest")
            << QStringList{"x:/a=1", "x:/b=1", "x:/c=3", "x:/d=3"} << QStringList{"x:/e x:/f", "x:/g x:/h", "x:/a x:/i"}
            << QStringList{"amicor://4", "amicor://5", "amicor://1"}
            << QStringList{"x:/a=1", "x:/b=1", "x:/c=3", "x:/d=3", "x:/e=4", "x:/f=4", "x:/g=5", "x:/h=5", "x:/i=1"}
            << QStringList{"added x:/e amicor://4", "added x:/f amicor://4", "added x:/g amicor://5", "added x:/h amicor://5",
                           "added x:/i amicor://1"};
        // The first group is sound, but it shares the transaction with the second and is dropped
        // along with it.
        QTest::newRow("a malformed person URI stores no group")
            << QStringList{} << QStringList{"x:/a x:/b", "x:/c amicor://x"} << QStringList{} << QStringList{} << QStringList{};
    }

    void mergeGroups()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, persons);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, events);

        seed(path(), existing);
        QList<QStringList> split;
        for (const QString &group : std::as_const(groups))
            split.append(group.split(QLatin1Char(' ')));
        // An ignored message is also an expected one: the test fails if the warning does not come.
        if (persons.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not merging")));
        QCOMPARE(m_store->mergeGroups(split), persons);
        QCOMPARE(m_store->error(), persons.isEmpty() ? PersonManager::ConflictError : PersonManager::NoError);
        QCOMPARE(m_events, events);
        QCOMPARE(storedRows(path()), rows);
    }

    // Qt SQL connections can't change threads: a call from another one is refused, and
    // the store goes on as it was on its own.
    void usedOnItsOwnThreadOnly()
    {
        QCOMPARE(m_store->mergeContacts({QStringLiteral("x:/a"), QStringLiteral("x:/b")}), QStringLiteral("amicor://1"));
        // Expected twice, once for each of the two calls made in the thread. One ignoreMessage()
        // covers one message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused: the merge store was used from another thread")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Refused: the merge store was used from another thread")));
        QMultiHash<QString, QString> seen;
        QString merged;
        // The lambda writes to the locals of this function by reference. They are read only after
        // wait() has returned, so the two threads don't touch them at the same time.
        const std::unique_ptr<QThread> thread(QThread::create([&] {
            seen = m_store->allPersons();
            merged = m_store->mergeContacts({QStringLiteral("x:/c"), QStringLiteral("x:/d")});
        }));
        thread->start();
        QVERIFY(thread->wait(30000));
        QVERIFY(seen.isEmpty());
        QVERIFY(merged.isEmpty());
        // The refused calls must not leave an error behind for the owning thread to find.
        QCOMPARE(m_store->error(), PersonManager::NoError);
        QCOMPARE(storedRows(path()), (QStringList{"x:/a=1", "x:/b=1"}));
        // The hash has an entry for each contact, so one person with two contacts counts as 2.
        QCOMPARE(m_store->allPersons().size(), 2);
    }

    void unmergeContacts()
    {
        seed(path(), {QStringLiteral("x:/a=1"), QStringLiteral("x:/b=1"), QStringLiteral("x:/c=2"), QStringLiteral("x:/d=2"),
                      QStringLiteral("x:/e=3")});
        // One call takes both kinds of URI. Person 1 dissolves with both its contacts, while x:/c
        // leaves person 2 alone and x:/d stays behind in it.
        QVERIFY(m_store->unmergeContacts({QStringLiteral("amicor://1"), QStringLiteral("x:/c")}));
        QCOMPARE(m_events, (QStringList{"removed x:/a", "removed x:/b", "removed x:/c"}));
        QCOMPARE(storedRows(path()), (QStringList{"x:/d=2", "x:/e=3"}));
    }

    // The same merges, made by another program that shares the file: announced with the
    // same signals, in the same order, once the event loop has run.
    void mergeByAnotherProcess_data() { merge_data(); }

    void mergeByAnotherProcess()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, ids);
        QFETCH(QString, personUri);
        QFETCH(QStringList, events);
        // The rows come from merge_data(), which also has lists with one URI or none.
        if (ids.size() < 2)
            QSKIP("the writer takes two or more URIs");

        seed(path(), existing);
        // Opened after the seeding, so that only the other program's merge is news to it.
        m_store = openStore(path());
        QString why;
        // The other program must fail in just those rows where the merge is refused.
        QCOMPARE(changeInAnotherProcess(path(), QStringList{QStringLiteral("merge")} + ids, &why), !personUri.isEmpty());
        // A second merge, announced after the first: once it is seen, the first was too.
        QVERIFY2(changeInAnotherProcess(path(), {QStringLiteral("merge"), QStringLiteral("x:/y1"), QStringLiteral("x:/y2")}, &why),
                 qPrintable(why));
        // The blank after y2 ends the URI. The person number is left open, as it depends on the
        // row.
        QTRY_VERIFY_WITH_TIMEOUT(!m_events.isEmpty() && m_events.constLast().startsWith(QLatin1String("added x:/y2 ")), 10000);
        // Cuts off the two events of the second merge. For a refused first merge nothing is left,
        // which is what its row expects.
        QCOMPARE(m_events.mid(0, m_events.size() - 2), events);
    }

    // Shares the rows of unmerge_data(), so a new row there is tried across processes as well.
    void unmergeByAnotherProcess_data() { unmerge_data(); }

    void unmergeByAnotherProcess()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, id);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, events);
        // A store announces the removal of a contact it never held when it is asked itself. Seen
        // from another process there is only the file, and that stays the same.
        if (rows.size() == existing.size())
            QSKIP("the file does not change, so there is nothing to announce");

        seed(path(), existing);
        m_store = openStore(path());
        QString why;
        QVERIFY2(changeInAnotherProcess(path(), {QStringLiteral("unmerge"), id}, &why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(m_events, events, 10000);
        QCOMPARE(storedRows(path()), rows);
    }

    void ownChangesAreAnnouncedOnce()
    {
        QCOMPARE(m_store->mergeContacts({QStringLiteral("x:/a"), QStringLiteral("x:/b")}), QStringLiteral("amicor://1"));
        QVERIFY(m_store->unmergeContact(QStringLiteral("x:/a")));
        // The file changed, but by this store's own hand; another program's merge comes after.
        QString why;
        QVERIFY2(changeInAnotherProcess(path(), {QStringLiteral("merge"), QStringLiteral("amicor://1"), QStringLiteral("x:/c")}, &why),
                 qPrintable(why));
        // Were the store to take its own changes for foreign ones, the first three events would
        // turn up a second time.
        const QStringList expected{"added x:/a amicor://1", "added x:/b amicor://1", "removed x:/a", "added x:/c amicor://1"};
        QTRY_COMPARE_WITH_TIMEOUT(m_events, expected, 10000);
        // The comparison above is content as soon as the list matches once. The extra wait gives a
        // late repeat the time to show up.
        QTest::qWait(200);
        QCOMPARE(m_events, expected);
    }

    // Only the plain decimal form of a number is accepted. "05" would be the same number as "5"
    // but a different string, and persons are told apart by their URI.
    void mergeRefusesMalformedPersonUris_data()
    {
        QTest::addColumn<QString>("personUri");
        QTest::newRow("not a number") << "amicor://abc";
        QTest::newRow("no number") << "amicor://";
        QTest::newRow("leading zero") << "amicor://05";
        QTest::newRow("negative") << "amicor://-1";
        QTest::newRow("trailing blank") << "amicor://1 ";
    }

    void mergeRefusesMalformedPersonUris()
    {
        QFETCH(QString, personUri);
        seed(path(), {QStringLiteral("x:/a=1")});

        // The text must match in full here, so the warning has to quote the URI just as it was
        // passed.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Not merging into a malformed person URI \"%1\"").arg(personUri)));
        QCOMPARE(m_store->mergeContacts({personUri, QStringLiteral("x:/b")}), QString());
        QVERIFY(m_events.isEmpty());
        QCOMPARE(storedRows(path()), QStringList{QStringLiteral("x:/a=1")});
    }

    void listenersSeeTheMergeStored()
    {
        QStringList seen;
        // Calls back into the store from within its signal. The answer must be the new person by
        // then, so the signals may go out only after the merge has been written.
        connect(m_store.get(), &PersonManager::contactAddedToPerson, this,
                [&](const QString &contactUri, const QString &newPersonUri) {
                    seen.append(m_store->personUriForContact(contactUri) == newPersonUri ? QStringLiteral("yes")
                                                                                        : QStringLiteral("no"));
                });
        QCOMPARE(m_store->mergeContacts({QStringLiteral("x:/a"), QStringLiteral("x:/b")}), QStringLiteral("amicor://1"));
        QCOMPARE(seen, (QStringList{QStringLiteral("yes"), QStringLiteral("yes")}));
    }

    // "merge" runs first if it is not empty, then the "unmerges" one by one. "next" is the person
    // that a new merge should make after that.
    void personNumbersAreNeverReused_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QStringList>("unmerges");
        QTest::addColumn<QStringList>("merge"); // an earlier merge, before the unmerges
        QTest::addColumn<QString>("next");

        // With person 2 gone the highest number in the table is 1. Counting on from there would
        // give 2 again, and a reference kept to the old person would lead to strangers.
        QTest::newRow("the highest person unmerged")
            << QStringList{"x:/a=1", "x:/b=1", "x:/c=2", "x:/d=2"} << QStringList{"amicor://2"} << QStringList{} << "amicor://3";
        QTest::newRow("its contacts taken out one by one")
            << QStringList{"x:/a=1", "x:/c=2", "x:/d=2"} << QStringList{"x:/c", "x:/d"} << QStringList{} << "amicor://3";
        // Person 2 disappears through a merge rather than an unmerge, and its number is spent all
        // the same.
        QTest::newRow("the highest merged into a lower one")
            << QStringList{"x:/a=1", "x:/c=2"} << QStringList{} << QStringList{"amicor://1", "amicor://2"} << "amicor://3";
        // The table is empty again after the unmerge, so the number has to be remembered somewhere
        // other than in the rows.
        QTest::newRow("a new person unmerged at once")
            << QStringList{} << QStringList{"amicor://1"} << QStringList{"x:/a", "x:/b"} << "amicor://2";
    }

    void personNumbersAreNeverReused()
    {
        QFETCH(QStringList, existing);
        QFETCH(QStringList, unmerges);
        QFETCH(QStringList, merge);
        QFETCH(QString, next);

        seed(path(), existing);
        if (!merge.isEmpty())
            QVERIFY(!m_store->mergeContacts(merge).isEmpty());
        for (const QString &id : std::as_const(unmerges))
            QVERIFY(m_store->unmergeContact(id));
        QCOMPARE(m_store->mergeContacts({QStringLiteral("x:/e"), QStringLiteral("x:/f")}), next);
        // Also for a program that opens the file afterwards.
        QVERIFY(m_store->unmergeContact(next));
        m_store = openStore(path());
        const QString after = m_store->mergeContacts({QStringLiteral("x:/g"), QStringLiteral("x:/h")});
        QCOMPARE(after.mid(9).toInt(), next.mid(9).toInt() + 1);
    }

    void fileOfAnOlderVersion()
    {
        // Written as older versions did: the persons table and its indexes, nothing else.
        m_store.reset();
        // A file of its own, since init() has already opened a store of today on path().
        const QString old = m_dir->filePath(QStringLiteral("old-persondb"));
        // The statements return no rows, so an empty list also says that none of them failed.
        QCOMPARE(runOnFile(old, {QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
                                 QStringLiteral("CREATE INDEX contactIdIndex ON persons (contactId)"),
                                 QStringLiteral("CREATE INDEX personIdIndex ON persons (personId)"),
                                 QStringLiteral("INSERT INTO persons VALUES ('x:/a', 4), ('x:/b', 4), ('x:/c', 7)")}),
                 QStringList{});
        m_store = openStore(old);
        QCOMPARE(m_store->error(), PersonManager::NoError);
        QCOMPARE(m_store->personUriForContact(QStringLiteral("x:/c")), QStringLiteral("amicor://7"));
        // The highest person goes before the new one is made. Person 4 is then the highest in the
        // table, and the 8 further down shows that 7 was remembered even in a file that came
        // without a record of it.
        QVERIFY(m_store->unmergeContact(QStringLiteral("amicor://7")));
        QCOMPARE(m_store->mergeContacts({QStringLiteral("x:/d"), QStringLiteral("amicor://4")}), QStringLiteral("amicor://4"));
        QCOMPARE(m_store->mergeContacts({QStringLiteral("x:/e"), QStringLiteral("x:/f")}), QStringLiteral("amicor://8"));
        m_store.reset();

        // What an older version reads and writes is where it was.
        QCOMPARE(storedRows(old), (QStringList{"x:/a=4", "x:/b=4", "x:/d=4", "x:/e=8", "x:/f=8"}));
        QCOMPARE(runOnFile(old, {QStringLiteral("SELECT MAX(personID) FROM persons")}), QStringList{QStringLiteral("8")});
    }

    // unmergeContact() reports success in each of these rows, also where no row of the table
    // matches. "events" tells the cases apart.
    void unmerge_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("a person dissolves")
            << QStringList{"x:/a=1", "x:/b=1", "x:/c=2"} << "amicor://1" << QStringList{"x:/c=2"}
            << QStringList{"removed x:/a", "removed x:/b"};
        // A person may be left with a single contact. It is not dissolved, so its URI remains
        // valid.
        QTest::newRow("one of two leaves the other as a person")
            << QStringList{"x:/a=1", "x:/b=1"} << "x:/a" << QStringList{"x:/b=1"} << QStringList{"removed x:/a"};
        QTest::newRow("a contact never merged is still announced")
            << QStringList{"x:/a=1"} << "x:/z" << QStringList{"x:/a=1"} << QStringList{"removed x:/z"};
        // No contact is known for this person, so there is none to name in a signal.
        QTest::newRow("a person without contacts") << QStringList{"x:/a=1"} << "amicor://9" << QStringList{"x:/a=1"}
                                                   << QStringList{};
    }

    void unmerge()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, id);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, events);

        seed(path(), existing);
        QVERIFY(m_store->unmergeContact(id));
        QCOMPARE(m_events, events);
        QCOMPARE(storedRows(path()), rows);
    }

    void queries()
    {
        seed(path(), {QStringLiteral("x:/a=1"), QStringLiteral("x:/b=1"), QStringLiteral("x:/c=2")});

        QStringList all;
        const QMultiHash<QString, QString> persons = m_store->allPersons();
        // The hash maps a person URI to its contacts and has no fixed order, hence the sorting
        // below.
        for (auto it = persons.cbegin(); it != persons.cend(); ++it)
            all.append(it.key() + QLatin1Char(' ') + it.value());
        all.sort();
        QCOMPARE(all, (QStringList{"amicor://1 x:/a", "amicor://1 x:/b", "amicor://2 x:/c"}));

        QStringList contacts = m_store->contactsForPersonUri(QStringLiteral("amicor://1"));
        contacts.sort();
        QCOMPARE(contacts, (QStringList{"x:/a", "x:/b"}));
        // A contact URI is no person URI. It gives an empty list, not the contacts that share its
        // person.
        QVERIFY(m_store->contactsForPersonUri(QStringLiteral("x:/a")).isEmpty());
        QVERIFY(m_store->contactsForPersonUri(QStringLiteral("amicor://9")).isEmpty());

        QCOMPARE(m_store->personUriForContact(QStringLiteral("x:/c")), QStringLiteral("amicor://2"));
        QVERIFY(m_store->personUriForContact(QStringLiteral("x:/z")).isNull());
        QVERIFY(m_store->personUriForContact(QStringLiteral("amicor://1")).isNull());
    }

    void mergesSurviveAReopen()
    {
        QCOMPARE(m_store->mergeContacts({QStringLiteral("x:/a"), QStringLiteral("x:/b")}), QStringLiteral("amicor://1"));
        // The first store is closed before the second one opens, so what the second knows can only
        // come from the file.
        m_store.reset();
        m_store = openStore(path());
        QCOMPARE(m_store->personUriForContact(QStringLiteral("x:/b")), QStringLiteral("amicor://1"));
        // The numbering goes on as well: person 2 follows, not another 1.
        QCOMPARE(m_store->mergeContacts({QStringLiteral("x:/c"), QStringLiteral("x:/d")}), QStringLiteral("amicor://2"));
    }

    void unusableFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("not a database") << "garbage";
    }

    void unusableFile()
    {
        QFETCH(QString, kind);
        m_store.reset();

        // SQLite creates a missing file but not a missing folder, so this path can't be opened.
        QString file = m_dir->filePath(QStringLiteral("missing/persondb"));
        // Kept for the comparison at the end: a store must not overwrite a file that it can't
        // read.
        const QByteArray garbage("this is no database, and it must stay what it is\n");
        if (kind == QLatin1String("folder")) {
            file = m_dir->path();
        } else if (kind == QLatin1String("garbage")) {
            file = m_dir->filePath(QStringLiteral("garbage"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(garbage);
        }

        // SQLite reads the header of a file at its first access, not on opening. For the garbage
        // file the warning comes only if the store has tried to use the database.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Couldn't open the database at \"%1\"").arg(file)));
        m_store = openStore(file);
        // From here on every statement fails quietly.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

        QVERIFY(m_store->allPersons().isEmpty());
        QVERIFY(m_store->contactsForPersonUri(QStringLiteral("amicor://1")).isEmpty());
        QVERIFY(m_store->personUriForContact(QStringLiteral("x:/a")).isNull());
        QVERIFY(m_store->mergeContacts({QStringLiteral("x:/a"), QStringLiteral("x:/b")}).isEmpty());
        // Merging into a person takes another way than making a new one, so both are tried.
        QVERIFY(m_store->mergeContacts({QStringLiteral("amicor://1"), QStringLiteral("x:/b")}).isEmpty());
        // Nothing was taken out, so nothing is announced.
        QVERIFY(!m_store->unmergeContact(QStringLiteral("x:/a")));
        QVERIFY(!m_store->unmergeContact(QStringLiteral("amicor://1")));
        QVERIFY(m_events.isEmpty());

        if (kind == QLatin1String("garbage")) {
            QFile in(file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), garbage);
        }
    }

    void killedMidwayLeavesOnlyWholeMerges()
    {
        // The crasher is to be the only program at work on the file.
        m_store.reset();
        // Several kills on the same file, each at a random point of the crasher's loop.
        QMap<int, QString> reported;
        for (int round = 0; round < 5; ++round) {
            QProcess crasher;
            // Each round passes another number: 0, 100000, 200000 and so on. The reports are kept
            // by their first number, so equal ones from two rounds would overwrite each other.
            crasher.start(QStringLiteral(MERGELOOP_PATH), {QStringLiteral("triples"), path(), QString::number(round * 100000)});
            QVERIFY2(crasher.waitForStarted(), qPrintable(crasher.errorString()));
            int lines = 0;
            auto readReports = [&] {
                // Takes whole lines only. What is left of a half-written one waits for the next
                // call.
                while (crasher.canReadLine()) {
                    const QStringList parts = QString::fromLatin1(crasher.readLine()).trimmed().split(QLatin1Char(' '));
                    reported.insert(parts.at(0).toInt(), parts.value(2)); // "<round> <step> <uri>"
                    ++lines;
                }
            };
            // Lets the loop get well under way, so that the kill hits it at work and not while it
            // starts up.
            while (lines < 30) {
                // If the crasher stops by itself, the test fails with its error output instead of
                // waiting for lines that won't come.
                QVERIFY2(crasher.state() == QProcess::Running, crasher.readAllStandardError().constData());
                crasher.waitForReadyRead(30000);
                readReports();
            }
            // Up to 5 ms, so that the kill falls on a different point of a merge each time.
            QThread::usleep(QRandomGenerator::global()->bounded(5000));
            crasher.kill();
            QVERIFY(crasher.waitForFinished());
            // Makes sure that the kill ended the process and that it had not left its loop in an
            // orderly way.
            QCOMPARE(crasher.exitStatus(), QProcess::CrashExit);
            // Reports written before the kill may still be in the pipe. Left unread, their merges
            // would count as unreported below.
            readReports();
        }

        // Every merge is there with all three contacts under one person, or not at all;
        // every merge that was returned is there.
        QMap<int, QStringList> merges;
        const QStringList rows = storedRows(path());
        static const QRegularExpression rowPattern(QStringLiteral("^crash:/(\\d+)/([abc])=(\\d+)$"));
        for (const QString &row : rows) {
            const QRegularExpressionMatch match = rowPattern.match(row);
            QVERIFY2(match.hasMatch(), qPrintable(row));
            // For example, crash:/7/a=3, crash:/7/b=3 and crash:/7/c=3 give merge 7 the list a@3,
            // b@3, c@3.
            merges[match.captured(1).toInt()].append(match.captured(2) + QLatin1Char('@') + match.captured(3));
        }
        for (auto it = merges.cbegin(); it != merges.cend(); ++it) {
            const QString number = it.value().constFirst().section(QLatin1Char('@'), 1);
            // The parts can be compared in this fixed order because storedRows() sorts, which puts
            // a, b and c of one merge in sequence. A missing contact or a second person number
            // both break the match.
            const QStringList whole{QLatin1String("a@") + number, QLatin1String("b@") + number, QLatin1String("c@") + number};
            QVERIFY2(it.value() == whole, qPrintable(QStringLiteral("merge %1 is %2").arg(it.key()).arg(it.value().join(QLatin1Char(' ')))));
        }
        for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
            // A merge that was reported had returned, so it must have been committed by then and
            // outlive the kill.
            QVERIFY2(merges.contains(it.key()), qPrintable(QStringLiteral("merge %1 was lost").arg(it.key())));
            QCOMPARE(QStringLiteral("amicor://") + merges.value(it.key()).constFirst().section(QLatin1Char('@'), 1),
                     it.value());
        }
        // At most the merge in flight was stored without being reported, once per kill.
        QVERIFY(merges.size() - reported.size() <= 5);
    }

    // Last: the process-wide store is never destroyed, and it holds the connection name.
    void instanceIsMadeOnce()
    {
        m_store.reset();
        const QString other = m_dir->filePath(QStringLiteral("other"));
        PersonManager *store = PersonManager::instance(path());
        // The path counts in the first call only. Later calls get the same store, with another
        // path or with none.
        QCOMPARE(PersonManager::instance(other), store);
        QCOMPARE(PersonManager::instance(), store);

        QCOMPARE(store->mergeContacts({QStringLiteral("x:/a"), QStringLiteral("x:/b")}), QStringLiteral("amicor://1"));
        QCOMPARE(storedRows(path()), (QStringList{"x:/a=1", "x:/b=1"}));
        // The path that was passed over must not even have been created.
        QVERIFY(!QFile::exists(other));
    }

private:
    // Valid between init() and cleanup() only, as the folder changes with each test.
    QString path() const { return m_dir->filePath(QStringLiteral("persondb")); }

    // Records both signals in one list, so that their order relative to each other can be checked.
    // The lines read "removed <contact>" and "added <contact> <person>". The connections end with
    // the store.
    std::unique_ptr<PersonManager> openStore(const QString &file)
    {
        auto store = std::make_unique<PersonManager>(file);
        connect(store.get(), &PersonManager::contactRemovedFromPerson, this, [this](const QString &contactUri) {
            m_events.append(QStringLiteral("removed ") + contactUri);
        });
        connect(store.get(), &PersonManager::contactAddedToPerson, this,
                [this](const QString &contactUri, const QString &newPersonUri) {
                    m_events.append(QStringLiteral("added ") + contactUri + QLatin1Char(' ') + newPersonUri);
                });
        return store;
    }

    // Declared before the store and therefore destroyed after it, the same order that cleanup()
    // keeps.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PersonManager> m_store;
    // What the current store has announced since init(), in order. Opening another store within a
    // test does not clear it.
    QStringList m_events;
};

// No window system is needed, but an application object is: changes made by another process are
// announced from its event loop.
QTEST_GUILESS_MAIN(PersonManagerTest)
#include "tst_personmanager.moc"
