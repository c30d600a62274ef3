// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personmanager.h"
#include "amicorcore_debug_p.h"
#include "global.h"
#include "sqlstatements_p.h"
#include "storefilewatcher_p.h"

#include <vxtranslatabletext.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaEnum>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace
{
constexpr QLatin1String s_connectionName("amicorPersonsManager");

// How long one attempt at the write lock waits for another writer, and how many attempts
// a change gets before the store reports the file as locked. SQLite's busy handler polls
// rather than queues, so a writer that merges in a tight loop (a bulk merge in a shell)
// can win the lock again and again: the attempts add up to five seconds before giving up.
constexpr int s_busyTimeoutMs = 1000;
constexpr int s_writeAttempts = 5;

// Every statement the store runs. Values always travel as bound parameters, never as
// part of the SQL text, so no contact URI can change what a statement does.
enum Statement {
    CreateTable,
    CreateContactIndex,
    CreatePersonIndex,
    SelectAllPersons,
    SelectContactsOfPerson,
    SelectPersonOfContact,
    SelectHighestPerson,
    MoveContactToPerson,
    InsertContactIntoPerson,
    DeletePerson,
    DeleteContact,
    BeginWrite,
    CommitWrite,
    RollBackWrite,
    ReadDataVersion,
    StatementCount // not a statement: the length of the table below
};

constexpr const char *s_statements[] = {
    "CREATE TABLE IF NOT EXISTS persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS contactIdIndex ON persons (contactId)",
    "CREATE INDEX IF NOT EXISTS personIdIndex ON persons (personId)",
    "SELECT personID, contactID FROM persons",
    "SELECT contactID FROM persons WHERE personId = ?",
    "SELECT personId FROM persons WHERE contactId = ?",
    "SELECT MAX(personID) FROM persons",
    "UPDATE persons SET personID = ? WHERE contactID = ?",
    "INSERT INTO persons VALUES (?, ?)",
    "DELETE FROM persons WHERE personId = ?",
    "DELETE FROM persons WHERE contactId = ?",
    // A deferred BEGIN would read first and ask for the write lock later, which SQLite
    // refuses at once, without waiting, while another writer holds it: the two could
    // otherwise wait for each other forever. Taking the lock up front lets writers queue.
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    // Changes with every commit of another connection to the file, never with our own.
    "PRAGMA data_version",
};

static_assert(std::size(s_statements) == StatementCount, "one text per statement");

// The user-visible text of each PersonManager::Error, in the enum's order.
constexpr const char *s_errorTexts[] = {
    "",
    "the merge store %1 is locked by another program",
    "the merge store %1 is read-only",
    "the merge store %1 is damaged, or it is no merge store",
    "the merge store %1 is missing: it was removed or moved away, or it can't be made",
    "the change contradicts the stored merges: a contact is listed twice or already belongs to a person, or a person URI is malformed",
    "the merge store %1 could not be written",
};

static_assert(std::size(s_errorTexts) == PersonManager::WriteError + 1, "one text per error");

// SQLite's result codes that the store tells apart (the primary code is the low byte).
enum SqliteResult {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteCorrupt = 11,
    SqliteCantOpen = 14,
    SqliteConstraint = 19,
    SqliteNotADatabase = 26,
    SqliteReadOnlyDatabaseMoved = 1032, // written to after its file was removed or renamed
};

PersonManager::Error errorOf(const QSqlError &error, const QString &databasePath)
{
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    if (!known)
        return PersonManager::WriteError;
    switch (code & 0xff) {
    case SqliteBusy:
    case SqliteLocked:
        return PersonManager::LockedError;
    case SqliteReadOnly:
        return code == SqliteReadOnlyDatabaseMoved || !QFileInfo::exists(databasePath) ? PersonManager::MissingError
                                                                                        : PersonManager::ReadOnlyError;
    case SqliteCorrupt:
    case SqliteNotADatabase:
        return PersonManager::CorruptError;
    case SqliteCantOpen:
        // The file, its folder or its journal can't be opened or made where it should be.
        return PersonManager::MissingError;
    case SqliteConstraint:
        // UNIQUE: a contact that already has a row.
        return PersonManager::ConflictError;
    default:
        // A full disk, an I/O error, a file size limit.
        return PersonManager::WriteError;
    }
}

QString personNumber(const QString &personUri)
{
    return personUri.mid(Amicor::personUriPrefix().size());
}

// Only canonical decimal numbers may be written. The INT column would keep anything else
// as text, which sorts above every number and would derail the allocation of new ones.
bool isWritablePersonNumber(const QString &number)
{
    bool ok = false;
    const qlonglong value = number.toLongLong(&ok);
    return ok && value >= 0 && QString::number(value) == number;
}
} // namespace

class PersonManagerPrivate
{
    Q_DECLARE_PUBLIC(PersonManager)
public:
    explicit PersonManagerPrivate(PersonManager *q)
        : q_ptr(q)
    {
    }

    // Opens the file and sets up the table; false, with openError set, when that fails.
    bool open();

    // A fresh query of \a statement, run with \a values bound in order; inactive when it
    // could not run. A database that never opened is not asked at all, so that every
    // statement fails quietly instead of warning on each call.
    QSqlQuery exec(Statement statement, std::initializer_list<QVariant> values = {}) const;
    // exec() again while the file stays locked, for a bounded number of attempts.
    QSqlQuery execWaiting(Statement statement) const;

    // The contacts of a person; \a failure, when given, tells a failed read from a person without rows.
    QStringList contactsOf(const QString &personNumber, QSqlError *failure = nullptr) const;

    // A write transaction. begin and commit wait for other writers (bounded); every
    // failure is kept in error, and a failed commit is rolled back.
    bool beginWrite();
    bool commitWrite();
    void rollBackWrite();
    void fail(const QSqlError &sqlError);
    void warnFailure(const char *what, const QStringList &ids) const;

    // The rows of the file as this store last saw them, kept so that the changes of
    // other processes can be told from our own and announced as what they did.
    struct KnownRow {
        QString personUri;
        qsizetype order; // in the order the file lists its rows, for the order of announcements
    };
    using Rows = QList<std::pair<QString, QString>>; // (contact URI, person URI) in the file's order
    bool readDataVersion(qlonglong &version) const;
    bool readRows(Rows &rows) const;
    void takeRows(const Rows &rows);
    void rememberAllRows();
    void remember(const QString &contactUri, const QString &personUri);
    void announceOtherWritersChanges();

    PersonManager *q_ptr;
    QSqlDatabase db;
    QString databasePath;
    PersonManager::Error openError = PersonManager::NoError;
    PersonManager::Error error = PersonManager::NoError;
    QString errorDetail;
    QHash<QString, KnownRow> knownRows;
    qsizetype nextOrder = 0;
    qlonglong dataVersion = -1;
    QScopedPointer<StoreFileWatcher> watcher;
};

QSqlQuery PersonManagerPrivate::exec(Statement statement, std::initializer_list<QVariant> values) const
{
    return Amicor::execStatement(db, s_statements[statement], values);
}

QStringList PersonManagerPrivate::contactsOf(const QString &personNumber, QSqlError *failure) const
{
    QStringList contactUris;
    QSqlQuery query = exec(SelectContactsOfPerson, {personNumber});
    while (query.next())
        contactUris.append(query.value(0).toString());
    if (failure)
        *failure = query.lastError();
    return contactUris;
}

void PersonManagerPrivate::fail(const QSqlError &sqlError)
{
    // The first failure is the cause; what follows it only repeats it.
    if (error != PersonManager::NoError)
        return;
    error = errorOf(sqlError, databasePath);
    errorDetail = sqlError.text();
}

QSqlQuery PersonManagerPrivate::execWaiting(Statement statement) const
{
    // The busy timeout has waited already. Another attempt covers the waits SQLite cuts
    // short: a statement that reads before it writes is refused at once while another
    // writer commits, and a commit refused as busy leaves its transaction open to try again.
    for (int attempt = 1;; ++attempt) {
        QSqlQuery query = exec(statement);
        if (query.isActive() || attempt == s_writeAttempts
            || errorOf(query.lastError(), databasePath) != PersonManager::LockedError)
            return query;
    }
}

bool PersonManagerPrivate::open()
{
    // SQLite opens lazily: a file that is not a database only shows when the schema is set up.
    const bool opened = db.open();
    // Two programs that start on a new file at once both create the table.
    const QSqlQuery schema = opened ? execWaiting(CreateTable) : QSqlQuery();
    if (!opened || !schema.isActive()) {
        openError = errorOf(opened ? schema.lastError() : db.lastError(), databasePath);
        db.close();
        return false;
    }
    openError = PersonManager::NoError;
    execWaiting(CreateContactIndex);
    execWaiting(CreatePersonIndex);

    // Only a file can be shared with other programs (SQLite's ":memory:" is no file).
    if (QFileInfo(databasePath).isFile()) {
        Q_Q(PersonManager);
        watcher.reset(new StoreFileWatcher(databasePath));
        QObject::connect(watcher.get(), &StoreFileWatcher::changed, q, [this] { announceOtherWritersChanges(); });
    }
    return true;
}

bool PersonManagerPrivate::beginWrite()
{
    error = PersonManager::NoError;
    errorDetail.clear();
    if (!db.isOpen()) {
        // A file that another program kept locked while the store opened it is tried
        // again. Its rows are news to everyone who found the store empty, so they are announced.
        if (openError != PersonManager::LockedError || !open()) {
            error = openError;
            return false;
        }
        announceOtherWritersChanges();
    }
    const QSqlQuery query = execWaiting(BeginWrite);
    if (!query.isActive())
        fail(query.lastError());
    return query.isActive();
}

bool PersonManagerPrivate::commitWrite()
{
    const QSqlQuery query = execWaiting(CommitWrite);
    if (query.isActive())
        return true;
    fail(query.lastError());
    rollBackWrite();
    return false;
}

void PersonManagerPrivate::rollBackWrite()
{
    exec(RollBackWrite);
}

void PersonManagerPrivate::warnFailure(const char *what, const QStringList &ids) const
{
    // A store that never opened said so once; a conflict is the caller's to report.
    if (!db.isOpen() || error == PersonManager::ConflictError)
        return;
    qCWarning(lcPeopleCore) << what << ids << QMetaEnum::fromType<PersonManager::Error>().valueToKey(error)
                            << databasePath << errorDetail;
}

bool PersonManagerPrivate::readDataVersion(qlonglong &version) const
{
    QSqlQuery query = exec(ReadDataVersion);
    if (!query.next())
        return false;
    version = query.value(0).toLongLong();
    return true;
}

bool PersonManagerPrivate::readRows(Rows &rows) const
{
    QSqlQuery query = exec(SelectAllPersons);
    while (query.next())
        rows.append({query.value(1).toString(), Amicor::personUriPrefix() + query.value(0).toString()});
    return query.isActive() && !query.lastError().isValid();
}

void PersonManagerPrivate::takeRows(const Rows &rows)
{
    knownRows.clear();
    knownRows.reserve(rows.size());
    for (const auto &[contactUri, personUri] : rows)
        knownRows.insert(contactUri, {personUri, knownRows.size()});
    nextOrder = rows.size();
}

void PersonManagerPrivate::rememberAllRows()
{
    // The version first: a commit in between makes the next look read the rows again.
    qlonglong version = -1;
    Rows rows;
    if (readDataVersion(version) && readRows(rows)) {
        dataVersion = version;
        takeRows(rows);
    }
}

void PersonManagerPrivate::remember(const QString &contactUri, const QString &personUri)
{
    KnownRow &row = knownRows[contactUri];
    if (row.personUri.isNull())
        row.order = nextOrder++; // a new row goes last; a moved one keeps its place
    row.personUri = personUri;
}

void PersonManagerPrivate::announceOtherWritersChanges()
{
    Q_Q(PersonManager);
    qlonglong version = -1;
    Rows rows;
    // Unchanged: only our own writes, if any. Unreadable: looked at again with the next change.
    if (!readDataVersion(version) || version == dataVersion || !readRows(rows))
        return;
    dataVersion = version;

    // What another process did, told as this store tells its own merges: a contact that
    // left or changed its person is removed first, then every contact that joined one is added.
    QSet<QString> present;
    present.reserve(rows.size());
    QList<std::pair<qsizetype, QString>> removed;
    Rows added;
    for (const auto &row : std::as_const(rows)) {
        present.insert(row.first);
        const auto known = knownRows.constFind(row.first);
        if (known != knownRows.cend() && known->personUri == row.second)
            continue;
        if (known != knownRows.cend())
            removed.append({known->order, row.first});
        added.append(row);
    }
    for (auto it = knownRows.cbegin(); it != knownRows.cend(); ++it) {
        if (!present.contains(it.key()))
            removed.append({it->order, it.key()});
    }
    std::sort(removed.begin(), removed.end());
    // Known before anything is announced, so that a listener that merges right away starts from here.
    takeRows(rows);

    for (const auto &contact : std::as_const(removed))
        Q_EMIT q->contactRemovedFromPerson(contact.second);
    for (const auto &[contactUri, personUri] : std::as_const(added))
        Q_EMIT q->contactAddedToPerson(contactUri, personUri);
}

PersonManager *PersonManager::instance(const QString &databasePath)
{
    // Made once, on the first call, and never destroyed: the connection stays open until exit.
    static PersonManager *const s_instance = [&databasePath] {
        QString path = databasePath;
        if (path.isEmpty()) {
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                + QLatin1String("/amicor/");
            QDir().mkpath(folder);
            path = folder + QLatin1String("persondb");
        }
        return new PersonManager(path, nullptr);
    }();
    return s_instance;
}

PersonManager::PersonManager(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , d_ptr(new PersonManagerPrivate(this))
{
    Q_D(PersonManager);
    d->databasePath = databasePath;
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_connectionName);
    d->db.setDatabaseName(databasePath);
    d->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s_busyTimeoutMs));
    if (!d->open()) {
        qCWarning(lcPeopleCore) << "Couldn't open the database at" << databasePath;
        d->error = d->openError;
        return;
    }
    d->rememberAllRows();
}

PersonManager::~PersonManager()
{
    Q_D(PersonManager);
    d->watcher.reset();
    // A later store may have taken the connection name over; leave its connection alone.
    const bool ours = QSqlDatabase::database(s_connectionName, false).driver() == d->db.driver();
    d->db.close();
    d->db = QSqlDatabase();
    if (ours)
        QSqlDatabase::removeDatabase(s_connectionName);
}

QString PersonManager::databasePath() const
{
    Q_D(const PersonManager);
    return d->databasePath;
}

QMultiHash<QString, QString> PersonManager::allPersons() const
{
    Q_D(const PersonManager);
    QMultiHash<QString, QString> persons;
    QSqlQuery query = d->exec(SelectAllPersons);
    while (query.next())
        persons.insert(Amicor::personUriPrefix() + query.value(0).toString(), query.value(1).toString());
    return persons;
}

QStringList PersonManager::contactsForPersonUri(const QString &personUri) const
{
    Q_D(const PersonManager);
    if (!Amicor::isPersonUri(personUri))
        return {};
    return d->contactsOf(personNumber(personUri));
}

QString PersonManager::personUriForContact(const QString &contactUri) const
{
    Q_D(const PersonManager);
    QSqlQuery query = d->exec(SelectPersonOfContact, {contactUri});
    if (query.next())
        return Amicor::personUriPrefix() + query.value(0).toString();
    return QString();
}

PersonManager::Error PersonManager::error() const
{
    Q_D(const PersonManager);
    return d->error;
}

QString PersonManager::errorString() const
{
    Q_D(const PersonManager);
    if (d->error == NoError)
        return QString();
    return vxTranslatable("amicor6", s_errorTexts[d->error]).subs(QLatin1Char('"') + d->databasePath + QLatin1Char('"')).toString();
}

QString PersonManager::mergeContacts(const QStringList &ids)
{
    Q_D(PersonManager);
    d->error = NoError;
    d->errorDetail.clear();
    if (ids.size() < 2)
        return QString();

    QStringList personUris;
    QStringList contactUris;
    for (const QString &id : ids) {
        if (!Amicor::isPersonUri(id)) {
            contactUris.append(id);
            continue;
        }
        if (!isWritablePersonNumber(personNumber(id))) {
            qCWarning(lcPeopleCore) << "Not merging into a malformed person URI" << id;
            d->error = ConflictError;
            return QString();
        }
        personUris.append(id);
    }

    // Without a transaction each statement would commit on its own: a failure or a crash
    // halfway would leave half a merge behind. Allocating a new person number inside the
    // transaction also keeps it from being taken by another writer of the same file.
    if (!d->beginWrite()) {
        d->warnFailure("Couldn't start a transaction for merging", ids);
        return QString();
    }

    bool success = true;
    QString target;
    if (!personUris.isEmpty()) {
        target = personUris.constFirst();
    } else {
        QSqlQuery query = d->exec(SelectHighestPerson);
        success = query.isActive();
        if (!success)
            d->fail(query.lastError());
        // An empty table yields NULL, which counts as 0: the first person is number 1.
        const qlonglong number = query.next() ? query.value(0).toLongLong() + 1 : 0;
        target = Amicor::personUriPrefix() + QString::number(number);
    }
    const QString targetNumber = personNumber(target);

    QStringList movedContacts;
    QList<std::pair<QString, QString>> additions;

    // With a single person URI its contacts already carry the target number.
    if (personUris.size() > 1) {
        for (const QString &personUri : std::as_const(personUris)) {
            if (personUri == target)
                continue;
            QSqlError failure;
            movedContacts.append(d->contactsOf(personNumber(personUri), &failure));
            // A person whose contacts can't be read would silently stay apart.
            if (failure.isValid()) {
                success = false;
                d->fail(failure);
            }
        }
        for (const QString &contactUri : std::as_const(movedContacts)) {
            const QSqlQuery query = d->exec(MoveContactToPerson, {targetNumber, contactUri});
            if (!query.isActive()) {
                success = false;
                d->fail(query.lastError());
            }
            additions.append({contactUri, target});
        }
    }

    for (const QString &contactUri : std::as_const(contactUris)) {
        // Fails on a contact that already belongs to a person (UNIQUE), which undoes the merge.
        const QSqlQuery query = d->exec(InsertContactIntoPerson, {contactUri, targetNumber});
        if (!query.isActive()) {
            success = false;
            d->fail(query.lastError());
        }
        additions.append({contactUri, target});
    }

    // Announce only what is stored: listeners must never see a merge that a failed commit took back.
    if (!success) {
        d->rollBackWrite();
        d->warnFailure("Couldn't store the merge of", ids);
        return QString();
    }
    if (!d->commitWrite()) {
        d->warnFailure("Couldn't store the merge of", ids);
        return QString();
    }

    for (const auto &addition : std::as_const(additions))
        d->remember(addition.first, addition.second);
    for (const QString &contactUri : std::as_const(movedContacts))
        Q_EMIT contactRemovedFromPerson(contactUri);
    for (const auto &addition : std::as_const(additions))
        Q_EMIT contactAddedToPerson(addition.first, addition.second);
    return target;
}

bool PersonManager::unmergeContact(const QString &id)
{
    Q_D(PersonManager);
    // One transaction, so that the contacts announced are exactly the rows taken out,
    // whatever another writer does in between.
    if (!d->beginWrite()) {
        d->warnFailure("Couldn't unmerge", {id});
        return false;
    }
    const bool wholePerson = Amicor::isPersonUri(id);
    QSqlError failure;
    const QStringList contactUris = wholePerson ? d->contactsOf(personNumber(id), &failure) : QStringList{id};
    if (!failure.isValid()) {
        const QSqlQuery query = wholePerson ? d->exec(DeletePerson, {personNumber(id)}) : d->exec(DeleteContact, {id});
        failure = query.lastError();
    }
    // Nothing was taken out: say so instead of announcing an unmerge that didn't happen.
    if (failure.isValid()) {
        d->fail(failure);
        d->rollBackWrite();
        d->warnFailure("Couldn't unmerge", {id});
        return false;
    }
    if (!d->commitWrite()) {
        d->warnFailure("Couldn't unmerge", {id});
        return false;
    }
    for (const QString &contactUri : contactUris)
        d->knownRows.remove(contactUri);
    for (const QString &contactUri : contactUris)
        Q_EMIT contactRemovedFromPerson(contactUri);
    return true;
}

#include "moc_personmanager.cpp"
