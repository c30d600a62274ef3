// SPDX-License-Identifier: LGPL-2.1-or-later
#include "sqlitestore_p.h"
#include "amicorcore_debug_p.h"

#include <vxtranslatabletext.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <algorithm>

namespace
{
// How long a statement waits for other programs to let go of the file before the store
// reports it as locked. A merge or a mark holds the lock for milliseconds; even eight
// programs writing without pause take their turns well within it.
constexpr int s_lockWaitMs = 10000;
// SQLite's own busy handler, per attempt: it polls after 1, 2, 5, 10... ms. Restarting it
// with each attempt keeps the polls short: a waiter that slept its way up to 100 ms
// between polls would lose every turn to the writers that just arrived.
constexpr int s_busyTimeoutMs = 100;
// A random pause between attempts, so that the waiters don't poll in step.
constexpr int s_backOffMaxMs = 8;

// The user-visible text of each PersonManager::Error, in the enum's order.
constexpr const char *s_errorTexts[] = {
    "",
    "the merge store %1 is locked by another program",
    "the merge store %1 is read-only",
    "the merge store %1 is damaged, or it is no merge store",
    "the merge store %1 is missing: it was removed or moved away, or it can't be made",
    "the change contradicts the stored merges: a contact is listed twice or already belongs to a person, or a person URI is malformed",
    "the merge store %1 could not be written",
    "the change names no contact: a URI is empty or a person's, or a contact would be apart from itself",
};

static_assert(std::size(s_errorTexts) == PersonManager::ArgumentError + 1, "one text per error");

// SQLite's result codes that the stores tell apart (the primary code is the low byte).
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

void backOff()
{
    QThread::msleep(1 + QRandomGenerator::global()->bounded(s_backOffMaxMs));
}

const Amicor::StoreTable *storeTable(const QString &name)
{
    const auto named = [&](const Amicor::StoreTable &table) { return name == QLatin1String(table.name); };
    const auto table = std::find_if(std::cbegin(Amicor::s_storeTables), std::cend(Amicor::s_storeTables), named);
    return table == std::cend(Amicor::s_storeTables) ? nullptr : table;
}
} // namespace

namespace Amicor
{

SqliteStore::SqliteStore(const QString &databasePath, const QString &connectionName)
    : m_databasePath(databasePath)
    , m_connectionName(connectionName)
    , m_thread(QThread::currentThread())
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    m_db.setDatabaseName(databasePath);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s_busyTimeoutMs));
}

SqliteStore::~SqliteStore()
{
    // A later store may have taken the connection name over; leave its connection alone.
    const bool ours = QSqlDatabase::database(m_connectionName, false).driver() == m_db.driver();
    m_db.close();
    m_db = QSqlDatabase();
    if (ours)
        QSqlDatabase::removeDatabase(m_connectionName);
}

PersonManager::Error SqliteStore::errorOf(const QSqlError &error) const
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
        return code == SqliteReadOnlyDatabaseMoved || !QFileInfo::exists(m_databasePath) ? PersonManager::MissingError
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

void SqliteStore::fail(const QSqlError &sqlError) const
{
    // The error belongs to the store's thread; a call from another one was refused already.
    if (m_error != PersonManager::NoError || QThread::currentThread() != m_thread)
        return;
    m_error = errorOf(sqlError);
    m_errorDetail = sqlError.text();
}

void SqliteStore::fail(PersonManager::Error error) const
{
    if (m_error == PersonManager::NoError && QThread::currentThread() == m_thread)
        m_error = error;
}

void SqliteStore::clearError() const
{
    if (QThread::currentThread() != m_thread)
        return;
    m_error = PersonManager::NoError;
    m_errorDetail.clear();
}

QString SqliteStore::errorString() const
{
    if (m_error == PersonManager::NoError)
        return QString();
    return vxTranslatable("amicor6", s_errorTexts[m_error]).subs(QLatin1Char('"') + m_databasePath + QLatin1Char('"')).toString();
}

bool SqliteStore::onOwnThread() const
{
    if (QThread::currentThread() == m_thread)
        return true;
    // Qt SQL connections may not change threads: a call from elsewhere would corrupt the connection.
    qCWarning(lcPeopleCore) << "Refused: the merge store was used from another thread than the one that made it" << m_databasePath;
    return false;
}

QSqlQuery SqliteStore::run(Sql statement, std::initializer_list<QVariant> values) const
{
    const char *sql = s_sqlStatements[int(statement)];
    QSqlQuery query(m_db);
    if (!query.prepare(QLatin1String(sql))) {
        qCDebug(lcPeopleCore) << "Couldn't prepare" << sql << query.lastError().text();
        return query;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qCDebug(lcPeopleCore) << "Couldn't run" << sql << query.lastError().text();
    return query;
}

QSqlQuery SqliteStore::read(Sql statement, std::initializer_list<QVariant> values, bool quiet) const
{
    // Nothing of the store is touched from another thread, its error neither.
    if (!onOwnThread())
        return QSqlQuery();
    // A store that never opened is not asked at all, so that every statement fails quietly
    // instead of warning on each call.
    if (!isOpen()) {
        if (!quiet) {
            clearError();
            fail(m_openError);
        }
        return QSqlQuery();
    }
    QDeadlineTimer deadline(s_lockWaitMs);
    QSqlQuery query = run(statement, values);
    while (!query.isActive() && errorOf(query.lastError()) == PersonManager::LockedError && !deadline.hasExpired()) {
        backOff();
        query = run(statement, values);
    }
    if (!quiet) {
        clearError();
        if (!query.isActive())
            fail(query.lastError());
    }
    return query;
}

QSqlQuery SqliteStore::exec(Sql statement, std::initializer_list<QVariant> values)
{
    return run(statement, values);
}

bool SqliteStore::apply(Sql statement, std::initializer_list<QVariant> values)
{
    const QSqlQuery query = run(statement, values);
    if (!query.isActive())
        fail(query.lastError());
    return query.isActive();
}

bool SqliteStore::write(const std::function<bool()> &change)
{
    if (!onOwnThread())
        return false;
    clearError();
    if (!isOpen()) {
        fail(m_openError);
        return false;
    }
    QDeadlineTimer deadline(s_lockWaitMs);
    for (;;) {
        clearError();
        bool stored = apply(Sql::BeginWrite) && change();
        if (stored) {
            // A commit refused as busy (readers still on the file) keeps its transaction and
            // its lock, so it is the commit alone that is tried again.
            QSqlQuery commit = run(Sql::CommitWrite, {});
            while (!commit.isActive() && errorOf(commit.lastError()) == PersonManager::LockedError && !deadline.hasExpired()) {
                backOff();
                commit = run(Sql::CommitWrite, {});
            }
            stored = commit.isActive();
            if (!stored)
                fail(commit.lastError());
        }
        if (stored)
            return true;
        run(Sql::RollBackWrite, {});
        // Anything but a lock is final. A lock met inside the change (SQLite cuts some
        // waits short) means the change starts over, on the file as it is then.
        if (m_error != PersonManager::LockedError || deadline.hasExpired())
            return false;
        backOff();
    }
}

bool SqliteStore::hasObject(const char *name) const
{
    return m_objects.contains(QLatin1String(name));
}

bool SqliteStore::tableExists(const char *name, bool *exists, bool quiet) const
{
    *exists = hasObject(name);
    if (*exists)
        return true;
    QSqlQuery query = read(Sql::SelectTable, {QLatin1String(name)}, quiet);
    *exists = query.next();
    if (*exists)
        m_objects.append(QLatin1String(name));
    return query.isActive();
}

bool SqliteStore::checkSchema()
{
    QSqlQuery schema = read(Sql::SelectSchema);
    if (!schema.isActive())
        return false;
    QStringList foreign;
    m_objects.clear();
    while (schema.next()) {
        const QString type = schema.value(0).toString();
        const QString name = schema.value(1).toString();
        // SQLite's own: the indexes behind UNIQUE, statistics, sequences.
        if (name.startsWith(QLatin1String("sqlite_")))
            continue;
        // A view or a trigger of another program's could change what our statements do.
        if (!storeTable(schema.value(2).toString()) || (type != QLatin1String("table") && type != QLatin1String("index")))
            foreign.append(name);
        else
            m_objects.append(name);
    }
    if (schema.lastError().isValid()) {
        fail(schema.lastError());
        return false;
    }
    for (const QString &name : std::as_const(m_objects)) {
        const StoreTable *table = storeTable(name);
        if (!table)
            continue; // an index
        QStringList columns;
        QSqlQuery query = read(Sql::SelectColumns, {name});
        while (query.next())
            columns.append(query.value(0).toString());
        if (!query.isActive() || query.lastError().isValid()) {
            fail(query.lastError());
            return false;
        }
        QStringList expected;
        for (const char *column : table->columns) {
            if (column)
                expected.append(QLatin1String(column));
        }
        if (columns.join(QLatin1Char(',')).compare(expected.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0)
            foreign.append(name);
    }
    if (!foreign.isEmpty()) {
        clearError();
        fail(PersonManager::CorruptError);
        m_errorDetail = QLatin1String("not a merge store: it holds ") + foreign.join(QLatin1String(", "));
        return false;
    }
    return true;
}

bool SqliteStore::open(bool makeMergeTable)
{
    clearError();
    m_objects.clear();
    // SQLite opens lazily: a file that is not a database only shows at the first read.
    if (m_databasePath.isEmpty() || !m_db.open()) {
        fail(m_databasePath.isEmpty() ? PersonManager::MissingError : errorOf(m_db.lastError()));
        m_openError = m_error;
        return false;
    }
    m_openError = PersonManager::NoError;
    bool opened = checkSchema();
    // Two programs that start on a new file at once both make the table; they take turns.
    const bool complete = hasObject("persons") && hasObject("contactIdIndex") && hasObject("personIdIndex");
    if (opened && makeMergeTable && !complete) {
        opened = write([this] {
            return apply(Sql::CreatePersons) && apply(Sql::CreateContactIndex) && apply(Sql::CreatePersonIndex);
        });
        if (opened)
            m_objects << QStringLiteral("persons") << QStringLiteral("contactIdIndex") << QStringLiteral("personIdIndex");
    }
    if (!opened) {
        m_openError = m_error;
        m_db.close();
    }
    return opened;
}

} // namespace Amicor
