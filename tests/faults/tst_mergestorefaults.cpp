// SPDX-License-Identifier: LGPL-2.1-or-later
// The merge store when its file can't be had, is not a database, is locked by another
// writer, shared with another writer, taken away or damaged while in use, or its writer
// is killed in the middle of merging: nothing it said it stored may be missing, nothing
// may be stored by halves, and each failure is told as what it is.

#include "testfiles.h"
#include <personmanager.h>
#include <global.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

namespace
{
QByteArray randomBytes(int size)
{
    QRandomGenerator generator(8); // the same bytes on every run
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Another program's connection to a store's file, to hold its lock or write behind its back.
class OtherConnection
{
public:
    explicit OtherConnection(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_name);
        db.setDatabaseName(path);
        m_open = db.open();
    }
    ~OtherConnection() { QSqlDatabase::removeDatabase(s_name); }

    bool exec(const QString &statement) const
    {
        QSqlQuery query(QSqlDatabase::database(s_name, false));
        return m_open && query.exec(statement);
    }

private:
    static constexpr QLatin1String s_name{"faults-other-writer"};
    bool m_open = false;
};

// The bytes of a database made by \a statements, as another program would leave it.
QByteArray databaseBytes(const QStringList &statements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("faults-maker"));
        db.setDatabaseName(path);
        if (!db.open())
            return {};
        for (const QString &statement : statements) {
            if (!QSqlQuery(db).exec(statement))
                qWarning() << "could not run" << statement;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("faults-maker"));
    return readFile(path);
}

// A store that could not open its file answers every question with nothing and merges
// nothing, without a signal.
void verifyInert(PersonManager &store)
{
    QSignalSpy added(&store, &PersonManager::contactAddedToPerson);
    QSignalSpy removed(&store, &PersonManager::contactRemovedFromPerson);
    QVERIFY(store.allPersons().isEmpty());
    QVERIFY(store.contactsForPersonUri(QStringLiteral("amicor://1")).isEmpty());
    QVERIFY(store.personUriForContact(QStringLiteral("test:/a")).isNull());
    QVERIFY(store.mergeContacts({QStringLiteral("test:/a"), QStringLiteral("test:/b")}).isEmpty());
    QVERIFY(store.mergeContacts({QStringLiteral("amicor://1"), QStringLiteral("amicor://2")}).isEmpty());
    QCOMPARE(added.size(), 0);
    QCOMPARE(removed.size(), 0);
}

// What the child process printed: for each round, the person URIs its merges returned.
using PrintedRounds = QMap<int, QStringList>;

// The rows of one round, as contact name ("a1", "b2", ...) to person URI.
using RoundRows = QHash<QString, QString>;

const QStringList s_firstMerge = {QStringLiteral("a1"), QStringLiteral("a2")};
const QStringList s_secondMerge = {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")};
const QStringList s_allContacts = s_firstMerge + s_secondMerge + QStringList{QStringLiteral("c1")};

QString personOf(const RoundRows &rows, const QStringList &names)
{
    const QString person = rows.value(names.first());
    for (const QString &name : names) {
        if (rows.value(name) != person)
            return QString();
    }
    return person;
}

// How many of the round's merges the file holds (see mergeloop), or -1 when it
// holds something no sequence of whole merges leaves behind.
int mergesStored(const RoundRows &rows)
{
    QStringList names = rows.keys();
    names.sort();
    if (names.isEmpty())
        return 0;
    if (names == s_firstMerge)
        return personOf(rows, s_firstMerge).isEmpty() ? -1 : 1;
    const QString first = personOf(rows, s_firstMerge);
    if (names == s_firstMerge + s_secondMerge) {
        const QString second = personOf(rows, s_secondMerge);
        return !first.isEmpty() && !second.isEmpty() && first != second ? 2 : -1;
    }
    if (names == s_allContacts)
        return personOf(rows, s_allContacts).isEmpty() ? -1 : 3;
    return -1;
}

// The loop's rows in the file, by round; false when a row is no loop row or repeats one.
bool storedRounds(const PersonManager &store, QMap<int, RoundRows> &stored)
{
    const QMultiHash<QString, QString> persons = store.allPersons();
    for (auto it = persons.cbegin(); it != persons.cend(); ++it) {
        const QStringList parts = it.value().split(QLatin1Char('/'));
        if (parts.size() != 3 || parts.at(0) != QLatin1String("loop:"))
            return false;
        RoundRows &rows = stored[parts.at(1).toInt()];
        if (rows.contains(parts.at(2)))
            return false;
        rows.insert(parts.at(2), it.key());
    }
    return true;
}

QString describe(const RoundRows &rows)
{
    QStringList parts;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        parts.append(it.key() + QLatin1Char('=') + it.value());
    parts.sort();
    return parts.join(QLatin1String(", "));
}
} // namespace

class MergeStoreFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void unwritableFolder_data();
    void unwritableFolder();
    void notADatabase_data();
    void notADatabase();
    void lockedByAnotherWriter();
    void lockedWhileOpening();
    void twoWritersAtOnce();
    void failuresAreToldApart_data();
    void failuresAreToldApart();
    void diskFull();
    void killedWhileMerging();

    // Last: it makes the process-wide instance, which holds the connection name for good.
    void defaultLocationUnwritable();

private:
    QTemporaryDir m_dir;
};

void MergeStoreFaultsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void MergeStoreFaultsTest::unwritableFolder_data()
{
    // We run as root, so permission bits would not stop the store: the paths below can't
    // be created by anyone. "@" stands for the test's folder, which holds a regular file
    // "file" and a folder "folder".
    QTest::addColumn<QString>("databasePath");
    QTest::newRow("below a regular file") << QStringLiteral("@/file/persondb");
    QTest::newRow("deeper below a regular file") << QStringLiteral("@/file/amicor/persondb");
    QTest::newRow("a folder in place of the file") << QStringLiteral("@/folder");
    QTest::newRow("in /proc") << QStringLiteral("/proc/amicor-persondb");
    QTest::newRow("below a process folder in /proc") << QStringLiteral("/proc/self/amicor/persondb");
}

void MergeStoreFaultsTest::unwritableFolder()
{
    QFETCH(QString, databasePath);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    databasePath.replace(QLatin1Char('@'), dir.path());
    const QByteArray fileContent = "a file of the user's own";
    QVERIFY(writeFile(dir.filePath(QStringLiteral("file")), fileContent));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("folder/inside")), fileContent));

    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Couldn't open the database at \"%1\"").arg(databasePath)));
    {
        PersonManager store(databasePath);
        verifyInert(store);
    }

    // What stood in the way is as it was.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("file"))), fileContent);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("folder/inside"))), fileContent);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("folder"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("inside")});
    QVERIFY(!QFileInfo::exists(databasePath) || QFileInfo(databasePath).isDir());
}

void MergeStoreFaultsTest::notADatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("random bytes") << randomBytes(8192);
    QTest::newRow("zeros") << QByteArray(16384, '\0');
    QTest::newRow("a vCard") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nEND:VCARD\r\n");
    QTest::newRow("a database header, then garbage") << QByteArray("SQLite format 3\0", 16) + randomBytes(4080);
    // The first pages are whole, the rows are cut off.
    const QByteArray store = databaseBytes({QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
                                            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                                           "INSERT INTO persons SELECT 'test:/' || i || '/' || hex(randomblob(20)), i / 2 FROM n")});
    QTest::newRow("a merge store, truncated") << store.left(store.size() * 2 / 5);
    // Files of other programs at the store's place: never ours to write.
    QTest::newRow("another program's tables")
        << databaseBytes({QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"),
                          QStringLiteral("INSERT INTO notes (text) VALUES ('the user''s own')")});
    QTest::newRow("a persons table of another shape")
        << databaseBytes({QStringLiteral("CREATE TABLE persons (id INTEGER PRIMARY KEY, name TEXT, birthday TEXT)"),
                          QStringLiteral("INSERT INTO persons (name) VALUES ('Ada')")});
    QTest::newRow("our table beside another program's")
        << databaseBytes({QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
                          QStringLiteral("CREATE TABLE settings (key TEXT, value TEXT)")});
    QTest::newRow("a trigger on our table")
        << databaseBytes({QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
                          QStringLiteral("CREATE TABLE log (text TEXT)"),
                          QStringLiteral("CREATE TRIGGER logged AFTER INSERT ON persons BEGIN INSERT INTO log VALUES (NEW.contactID); END")});
}

void MergeStoreFaultsTest::notADatabase()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("not-a-database"));
    QVERIFY(writeFile(path, content));

    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Couldn't open the database at \"%1\"").arg(path)));
    {
        PersonManager store(path);
        // Told, not taken for a store without merges: at the start, and with every read.
        QCOMPARE(store.error(), PersonManager::CorruptError);
        QVERIFY(store.allPersons().isEmpty());
        QCOMPARE(store.error(), PersonManager::CorruptError);
        QVERIFY2(store.errorString().contains(QLatin1String("is damaged, or it is no merge store")), qPrintable(store.errorString()));
        QVERIFY(store.personUriForContact(QStringLiteral("test:/1")).isNull());
        QCOMPARE(store.error(), PersonManager::CorruptError);
        verifyInert(store);
        QCOMPARE(store.error(), PersonManager::CorruptError);
    }

    // The file is not the store's to repair or replace.
    QCOMPARE(readFile(path), content);
    QVERIFY(!QFileInfo::exists(path + QLatin1String("-journal")));
    QVERIFY(QFile::remove(path));
}

void MergeStoreFaultsTest::lockedByAnotherWriter()
{
    const QString path = m_dir.filePath(QStringLiteral("locked"));
    PersonManager store(path);
    const QString before = store.mergeContacts({QStringLiteral("test:/a"), QStringLiteral("test:/b")});
    QCOMPARE(before, QStringLiteral("amicor://1"));

    // Another program holds the write lock while the store merges.
    {
        const OtherConnection other(path);
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));

        QSignalSpy added(&store, &PersonManager::contactAddedToPerson);
        QSignalSpy removed(&store, &PersonManager::contactRemovedFromPerson);
        // Not stored, so not announced and no person URI.
        QCOMPARE(store.mergeContacts({QStringLiteral("test:/x"), QStringLiteral("test:/y")}), QString());
        QCOMPARE(store.mergeContacts({before, QStringLiteral("test:/z")}), QString());
        QCOMPARE(store.error(), PersonManager::LockedError);
        QVERIFY2(store.errorString().contains(QLatin1String("locked by another program")), qPrintable(store.errorString()));
        QCOMPARE(added.size(), 0);
        QCOMPARE(removed.size(), 0);

        QVERIFY(other.exec(QStringLiteral("INSERT INTO persons VALUES ('other:/o', 7)")));
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
    }

    // The other writer's row is there, the refused merges are not, and the store works on.
    QMultiHash<QString, QString> expected;
    expected.insert(QStringLiteral("amicor://1"), QStringLiteral("test:/a"));
    expected.insert(QStringLiteral("amicor://1"), QStringLiteral("test:/b"));
    expected.insert(QStringLiteral("amicor://7"), QStringLiteral("other:/o"));
    QCOMPARE(store.allPersons(), expected);
    QCOMPARE(store.mergeContacts({QStringLiteral("test:/x"), QStringLiteral("test:/y")}), QStringLiteral("amicor://8"));
    QCOMPARE(store.error(), PersonManager::NoError);
}

void MergeStoreFaultsTest::lockedWhileOpening()
{
    const QString path = m_dir.filePath(QStringLiteral("locked-at-start"));
    const OtherConnection other(path);
    QVERIFY(other.exec(QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)")));
    QVERIFY(other.exec(QStringLiteral("INSERT INTO persons VALUES ('other:/o', 1), ('other:/p', 1)")));
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    {

        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Couldn't open the database at \"%1\"").arg(path)));
        PersonManager store(path);
        QCOMPARE(store.error(), PersonManager::LockedError);
        QVERIFY(store.allPersons().isEmpty());
        // An empty answer that is no empty store.
        QCOMPARE(store.error(), PersonManager::LockedError);
        QVERIFY(other.exec(QStringLiteral("COMMIT")));

        // The lock was the other writer's, not the file's fault: the next change opens the
        // file, and tells those who found the store empty what it holds.
        QSignalSpy added(&store, &PersonManager::contactAddedToPerson);
        QCOMPARE(store.mergeContacts({QStringLiteral("test:/a"), QStringLiteral("test:/b")}), QStringLiteral("amicor://2"));
        QCOMPARE(store.error(), PersonManager::NoError);
        QCOMPARE(added.size(), 4);
        QCOMPARE(added.at(0), (QVariantList{QStringLiteral("other:/o"), QStringLiteral("amicor://1")}));
        QCOMPARE(added.at(3), (QVariantList{QStringLiteral("test:/b"), QStringLiteral("amicor://2")}));
    }
}

void MergeStoreFaultsTest::twoWritersAtOnce()
{
    // Two programs merging into one file at the same time queue for the write lock: no
    // merge fails, none is lost, and no person number is handed out twice.
    const QString path = m_dir.filePath(QStringLiteral("two-writers"));
    constexpr int rounds = 150;
    QProcess writers[2];
    for (int i = 0; i < 2; ++i) {
        writers[i].setProcessChannelMode(QProcess::SeparateChannels);
        writers[i].start(QStringLiteral(MERGELOOP_PATH), {QStringLiteral("rounds"), path, QString::number(i * 1000000), QString::number(rounds)});
        QVERIFY2(writers[i].waitForStarted(), qPrintable(writers[i].errorString()));
    }
    for (QProcess &writer : writers) {
        QVERIFY(writer.waitForFinished(120000));
        QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
                 writer.readAllStandardError().constData());
        QCOMPARE(writer.readAllStandardOutput().count('\n'), 3 * rounds);
    }

    PersonManager store(path);
    QMap<int, RoundRows> stored;
    QVERIFY(storedRounds(store, stored));
    QCOMPARE(stored.size(), 2 * rounds);
    QSet<QString> persons;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        QVERIFY2(mergesStored(it.value()) == 3, qPrintable(QString::number(it.key()) + QLatin1String(": ") + describe(it.value())));
        persons.insert(it.value().value(QStringLiteral("a1")));
    }
    QCOMPARE(persons.size(), 2 * rounds);
}

void MergeStoreFaultsTest::failuresAreToldApart_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only") << "read-only" << int(PersonManager::ReadOnlyError) << "is read-only";
    QTest::newRow("damaged while in use") << "damaged" << int(PersonManager::CorruptError) << "is damaged";
    QTest::newRow("removed while in use") << "removed" << int(PersonManager::MissingError) << "is missing";
    QTest::newRow("moved away while in use") << "moved" << int(PersonManager::MissingError) << "is missing";
    QTest::newRow("a contact that has a person") << "conflict" << int(PersonManager::ConflictError)
                                                 << "already belongs to a person";
}

void MergeStoreFaultsTest::failuresAreToldApart()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("persondb"));
    PersonManager store(path);
    const QString person = store.mergeContacts({QStringLiteral("test:/a"), QStringLiteral("test:/b")});
    QCOMPARE(person, QStringLiteral("amicor://1"));
    const QByteArray before = readFile(path);

    QStringList merge{QStringLiteral("test:/c"), QStringLiteral("test:/d")};
    if (fault == QLatin1String("read-only")) {
        // What SQLite reports for a file it may only read; as root no permission bit would do that.
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("amicorPersonsManager")));
        QVERIFY(query.exec(QStringLiteral("PRAGMA query_only = ON")));
    } else if (fault == QLatin1String("damaged")) {
        QVERIFY(writeFile(path, randomBytes(int(before.size()))));
    } else if (fault == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    } else if (fault == QLatin1String("moved")) {
        QVERIFY(QFile::rename(path, path + QLatin1String(".old")));
    } else {
        merge.append(QStringLiteral("test:/a"));
    }
    const auto expectedError = PersonManager::Error(error);
    if (expectedError != PersonManager::ConflictError)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't ")));

    QSignalSpy added(&store, &PersonManager::contactAddedToPerson);
    QSignalSpy removed(&store, &PersonManager::contactRemovedFromPerson);
    QCOMPARE(store.mergeContacts(merge), QString());
    QCOMPARE(store.error(), expectedError);
    QVERIFY2(store.errorString().contains(message), qPrintable(store.errorString()));
    if (expectedError != PersonManager::ConflictError) {
        QVERIFY2(store.errorString().contains(path), qPrintable(store.errorString()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't ")));
        QVERIFY(!store.unmergeContact(person));
        QCOMPARE(store.error(), expectedError);
    }
    QCOMPARE(added.size(), 0);
    QCOMPARE(removed.size(), 0);
    // Nothing was written anywhere: not into the file, not into a new one at its place.
    if (fault == QLatin1String("read-only") || fault == QLatin1String("conflict"))
        QCOMPARE(readFile(path), before);
    if (fault == QLatin1String("removed") || fault == QLatin1String("moved"))
        QVERIFY(!QFile::exists(path));
}

void MergeStoreFaultsTest::diskFull()
{
    // The file may not grow: as for a full disk, the writes that need more room fail
    // (with EFBIG rather than ENOSPC, and without the signal that would end the process).
    const QString path = m_dir.filePath(QStringLiteral("full"));
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit original;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, previousHandler);
    });

    // Long URIs fill the pages quickly.
    const auto contactsOf = [](int merge) {
        const QString stem = QStringLiteral("full:/%1/").arg(merge) + QString(200, QLatin1Char('x'));
        return QStringList{stem + QLatin1Char('a'), stem + QLatin1Char('b'), stem + QLatin1Char('c')};
    };
    QMultiHash<QString, QString> expected;
    QStringList refused;
    {
        PersonManager store(path);
        QSignalSpy added(&store, &PersonManager::contactAddedToPerson);
        const QString first = store.mergeContacts(contactsOf(0));
        QCOMPARE(first, QStringLiteral("amicor://1"));
        for (const QString &contact : contactsOf(0))
            expected.insert(first, contact);

        // Room for a few more merges, not for all of them.
        rlimit limited = original;
        limited.rlim_cur = rlim_t(QFileInfo(path).size() + 3 * 4096);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        int merge = 1;
        for (; merge < 200; ++merge) {
            const QString person = store.mergeContacts(contactsOf(merge));
            if (person.isEmpty())
                break;
            for (const QString &contact : contactsOf(merge))
                expected.insert(person, contact);
        }
        QVERIFY2(merge < 200, "the file grew beyond its limit");
        QVERIFY(merge > 1);
        refused = contactsOf(merge);
        // What was refused was not announced; what was stored was.
        QCOMPARE(added.size(), expected.size());
        QCOMPARE(store.allPersons(), expected);
        QVERIFY(store.personUriForContact(refused.first()).isNull());

        // Room again: the store goes on where it was.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &original), 0);
        const QString person = store.mergeContacts(refused);
        QVERIFY(!person.isEmpty());
        for (const QString &contact : std::as_const(refused))
            expected.insert(person, contact);
    }
    PersonManager reopened(path);
    QCOMPARE(reopened.allPersons(), expected);
}

void MergeStoreFaultsTest::killedWhileMerging()
{
    const QString path = m_dir.filePath(QStringLiteral("killed"));
    PrintedRounds printed;

    // Several lives, each killed at another point; each starts its rounds far from the last.
    constexpr int lives = 3;
    for (int life = 0; life < lives; ++life) {
        const int firstRound = life * 1000000;
        const int linesBeforeKill = 40 + 97 * life;
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(MERGELOOP_PATH), {QStringLiteral("rounds"), path, QString::number(firstRound)});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));

        int lines = 0;
        const auto readLines = [&] {
            while (child.canReadLine()) {
                const QList<QByteArray> parts = child.readLine().trimmed().split(' ');
                if (parts.size() != 3)
                    return false;
                QStringList &uris = printed[parts.at(0).toInt()];
                if (uris.size() + 1 != parts.at(1).toInt())
                    return false;
                uris.append(QString::fromLatin1(parts.at(2)));
                ++lines;
            }
            return true;
        };
        while (lines < linesBeforeKill) {
            QVERIFY2(child.canReadLine() || child.waitForReadyRead(60000),
                     qPrintable(QStringLiteral("the merging process stopped: ") + QString::fromLocal8Bit(child.readAllStandardError())));
            QVERIFY(readLines());
        }
        child.kill(); // SIGKILL, wherever it is in its merge
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(readLines()); // what it printed before it died
    }

    PersonManager store(path);
    QMap<int, RoundRows> stored;
    QVERIFY(storedRounds(store, stored));

    QList<int> rounds = printed.keys() + stored.keys();
    std::sort(rounds.begin(), rounds.end());
    rounds.erase(std::unique(rounds.begin(), rounds.end()), rounds.end());
    qlonglong highest = 0;
    for (int round : std::as_const(rounds)) {
        const RoundRows rows = stored.value(round);
        const QStringList uris = printed.value(round);
        const int merges = mergesStored(rows);
        const auto why = [&](const char *what) -> QByteArray {
            return QByteArray(what) + ", round " + QByteArray::number(round) + ": " + describe(rows).toUtf8();
        };
        QVERIFY2(merges >= 0, why("half a merge stored").constData());
        QVERIFY2(merges >= uris.size(), why("a merge that returned its person URI is missing").constData());
        // The process is killed once per life, so at most one merge went unreported.
        QVERIFY2(merges <= uris.size() + 1, why("merges stored that were never made").constData());
        // Rounds run one after the other: only the last round of a life may be unfinished.
        const bool lastRoundOfLife = !printed.contains(round + 1) && !stored.contains(round + 1);
        QVERIFY2(merges == 3 || lastRoundOfLife, why("an earlier round is unfinished").constData());
        if (uris.size() >= 1)
            QCOMPARE(rows.value(QStringLiteral("a1")), uris.at(0));
        if (uris.size() >= 2 && merges == 2)
            QCOMPARE(rows.value(QStringLiteral("b1")), uris.at(1));
        if (uris.size() >= 3)
            QCOMPARE(uris.at(2), uris.at(0));
        // A person merged into another is gone from the rows, but its number stays taken.
        for (const QString &person : rows.values() + uris)
            highest = qMax(highest, person.mid(Amicor::personUriPrefix().size()).toLongLong());
    }

    // The store goes on from the file as it was left, above every number it handed out.
    const QString next = store.mergeContacts({QStringLiteral("after:/1"), QStringLiteral("after:/2")});
    QCOMPARE(next, QStringLiteral("amicor://%1").arg(highest + 1));
}

void MergeStoreFaultsTest::defaultLocationUnwritable()
{
    // The default file lies below the data location, which is a regular file here.
    const QString dataHome = m_dir.filePath(QStringLiteral("data-home-file"));
    QVERIFY(writeFile(dataHome, "not a folder"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), dataHome);

    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Couldn't open the database at \"%1/amicor/persondb\"").arg(dataHome)));
    PersonManager *store = PersonManager::instance();
    QVERIFY(store);
    verifyInert(*store);
    QCOMPARE(PersonManager::instance(), store);
    QCOMPARE(readFile(dataHome), QByteArray("not a folder"));
}

QTEST_GUILESS_MAIN(MergeStoreFaultsTest)
#include "tst_mergestorefaults.moc"
