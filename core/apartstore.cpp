// SPDX-License-Identifier: LGPL-2.1-or-later
#include "apartstore.h"

#include "amicorcore_debug_p.h"
#include "personmanager.h"
#include "sqlstatements_p.h"
#include "storefilewatcher_p.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSet>

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace
{
constexpr QLatin1String s_personUriPrefix("amicor://");
// Another program may hold the write lock; a merge or a mark takes milliseconds.
constexpr int s_busyTimeoutMs = 2000;

// Every statement the store runs, values always bound. Each pair is stored once, the
// lesser URI first. The table is made only when the first mark is written.
enum Statement {
    BeginWrite,
    Commit,
    Rollback,
    CheckFile,
    TableExists,
    CreateTable,
    CreateOtherIndex,
    SelectAllPairs,
    SelectPartners,
    SelectPair,
    InsertPair,
    DeletePair,
};

constexpr const char *s_statements[] = {
    // IMMEDIATE takes the write lock at once, so that two writers queue instead of one
    // failing halfway through its transaction.
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT COUNT(*) FROM sqlite_master",
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'apart'",
    "CREATE TABLE IF NOT EXISTS apart (contactID VARCHAR NOT NULL, otherContactID VARCHAR NOT NULL, UNIQUE (contactID, otherContactID))",
    "CREATE INDEX IF NOT EXISTS apartOtherIndex ON apart (otherContactID)",
    "SELECT contactID, otherContactID FROM apart",
    "SELECT otherContactID FROM apart WHERE contactID = ? UNION SELECT contactID FROM apart WHERE otherContactID = ?",
    "SELECT 1 FROM apart WHERE contactID = ? AND otherContactID = ?",
    "INSERT OR IGNORE INTO apart VALUES (?, ?)",
    "DELETE FROM apart WHERE contactID = ? AND otherContactID = ?",
};

using Pair = std::pair<QString, QString>; // the lesser URI first, as stored

Pair ordered(const QString &a, const QString &b)
{
    return a < b ? std::pair(a, b) : std::pair(b, a);
}
} // namespace

namespace Amicor
{

class ApartStorePrivate
{
public:
    // A fresh query of \a statement, run with \a values bound in order; inactive when it
    // could not run. Reads of a file without the table fail here, quietly: no marks.
    QSqlQuery exec(Statement statement, std::initializer_list<QVariant> values = {}) const;
    bool hasTable() const { return exec(TableExists).next(); }
    // Runs \a change between BEGIN IMMEDIATE and COMMIT; rolls back when either fails.
    bool write(const char *what, const QString &uri, const std::function<bool()> &change);
    // Runs \a statement on the pair of \a contactUri with each of \a others and notes in
    // \a changed the others whose row it inserted or deleted; false when one failed.
    bool changePairs(Statement statement, const QString &contactUri, const QStringList &others, QStringList *changed);
    // Every stored pair; false when the file could not be read (a file without the table holds none).
    bool readPairs(QSet<Pair> *pairs) const;
    // Announces the marks another process stored or took away since this store last looked.
    void announceOtherWritersChanges(ApartStore *q);

    QSqlDatabase db;
    QString connectionName;
    // The pairs as this store last saw them, so that another process's changes can be told from our own.
    QSet<Pair> knownPairs;
    QScopedPointer<StoreFileWatcher> watcher;
};

QSqlQuery ApartStorePrivate::exec(Statement statement, std::initializer_list<QVariant> values) const
{
    return execStatement(db, s_statements[statement], values);
}

bool ApartStorePrivate::write(const char *what, const QString &uri, const std::function<bool()> &change)
{
    if (!db.isOpen())
        return false;
    const QSqlQuery begin = exec(BeginWrite);
    if (!begin.isActive()) {
        qCWarning(lcPeopleCore) << "Couldn't start a transaction for" << what << uri << begin.lastError().text();
        return false;
    }
    if (change()) {
        const QSqlQuery commit = exec(Commit);
        if (commit.isActive())
            return true;
        qCWarning(lcPeopleCore) << "Couldn't store" << what << uri << commit.lastError().text();
    }
    exec(Rollback);
    return false;
}

bool ApartStorePrivate::readPairs(QSet<Pair> *pairs) const
{
    QSqlQuery table = exec(TableExists);
    if (!table.isActive())
        return false;
    pairs->clear();
    if (!table.next())
        return true;
    QSqlQuery query = exec(SelectAllPairs);
    while (query.next())
        pairs->insert({query.value(0).toString(), query.value(1).toString()});
    return query.isActive() && !query.lastError().isValid();
}

void ApartStorePrivate::announceOtherWritersChanges(ApartStore *q)
{
    QSet<Pair> pairs;
    // Unreadable (locked, or gone for a moment): looked at again with the next change.
    if (!readPairs(&pairs) || pairs == knownPairs)
        return;
    QList<Pair> unmarked = QSet<Pair>(knownPairs).subtract(pairs).values();
    QList<Pair> marked = QSet<Pair>(pairs).subtract(knownPairs).values();
    std::sort(unmarked.begin(), unmarked.end());
    std::sort(marked.begin(), marked.end());
    // Known before anything is announced, so that a listener that marks right away starts from here.
    knownPairs = pairs;
    for (const auto &[contact, other] : std::as_const(unmarked))
        Q_EMIT q->unmarkedApart(contact, other);
    for (const auto &[contact, other] : std::as_const(marked))
        Q_EMIT q->markedApart(contact, other);
}

bool ApartStorePrivate::changePairs(Statement statement, const QString &contactUri, const QStringList &others,
                                    QStringList *changed)
{
    for (const QString &other : others) {
        const auto [first, second] = ordered(contactUri, other);
        const QSqlQuery query = exec(statement, {first, second});
        if (!query.isActive())
            return false;
        if (query.numRowsAffected() > 0 && !changed->contains(other))
            changed->append(other);
    }
    return true;
}

ApartStore *ApartStore::instance()
{
    static ApartStore *const s_instance = new ApartStore(PersonManager::instance()->databasePath(), nullptr);
    return s_instance;
}

ApartStore::ApartStore(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , d_ptr(new ApartStorePrivate)
{
    Q_D(ApartStore);
    // A name per store: tests and tools may open several on one file.
    d->connectionName = QStringLiteral("amicorApartStore-%1").arg(quintptr(this), 0, 16);
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
    d->db.setDatabaseName(databasePath);
    d->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(s_busyTimeoutMs));
    // SQLite opens lazily; a read shows whether this is a database at all, without writing.
    if (databasePath.isEmpty() || !d->db.open() || !d->exec(CheckFile).isActive()) {
        qCWarning(lcPeopleCore) << "Couldn't open the database at" << databasePath;
        d->db.close();
        return;
    }
    if (!d->readPairs(&d->knownPairs))
        qCWarning(lcPeopleCore) << "Couldn't read the marks in" << databasePath;
    // Only a file can be shared with other programs (SQLite's ":memory:" is no file).
    if (QFileInfo(databasePath).isFile()) {
        d->watcher.reset(new StoreFileWatcher(databasePath));
        connect(d->watcher.get(), &StoreFileWatcher::changed, this, [this] { d_func()->announceOtherWritersChanges(this); });
    }
}

ApartStore::~ApartStore()
{
    Q_D(ApartStore);
    d->watcher.reset();
    d->db.close();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connectionName);
}

QString ApartStore::databasePath() const
{
    Q_D(const ApartStore);
    return d->db.databaseName();
}

QMultiHash<QString, QString> ApartStore::allApart() const
{
    Q_D(const ApartStore);
    QMultiHash<QString, QString> pairs;
    QSqlQuery query = d->exec(SelectAllPairs);
    while (query.next())
        pairs.insert(query.value(0).toString(), query.value(1).toString());
    return pairs;
}

QStringList ApartStore::contactsApartFrom(const QString &contactUri) const
{
    Q_D(const ApartStore);
    QStringList partners;
    QSqlQuery query = d->exec(SelectPartners, {contactUri, contactUri});
    while (query.next())
        partners.append(query.value(0).toString());
    return partners;
}

bool ApartStore::isApart(const QString &contactUri, const QString &otherContactUri) const
{
    Q_D(const ApartStore);
    const auto [first, second] = ordered(contactUri, otherContactUri);
    return d->exec(SelectPair, {first, second}).next();
}

bool ApartStore::markApart(const QString &contactUri, const QStringList &otherContactUris)
{
    Q_D(ApartStore);
    const QStringList uris = QStringList(otherContactUris) << contactUri;
    for (const QString &uri : uris) {
        if (uri.isEmpty() || uri.startsWith(s_personUriPrefix)) {
            qCWarning(lcPeopleCore) << "Not marking apart: not a contact URI" << uri;
            return false;
        }
    }
    if (otherContactUris.contains(contactUri)) {
        qCWarning(lcPeopleCore) << "Not marking a contact apart from itself" << contactUri;
        return false;
    }

    QStringList marked;
    const bool stored = d->write("marking apart", contactUri, [&] {
        return d->exec(CreateTable).isActive() && d->exec(CreateOtherIndex).isActive()
            && d->changePairs(InsertPair, contactUri, otherContactUris, &marked);
    });
    if (!stored)
        return false;
    // Known before anything is announced: the watcher then finds nothing new in our own write.
    for (const QString &other : std::as_const(marked))
        d->knownPairs.insert(ordered(contactUri, other));
    for (const QString &other : std::as_const(marked))
        Q_EMIT markedApart(contactUri, other);
    return true;
}

bool ApartStore::unmarkApart(const QString &contactUri, const QStringList &otherContactUris)
{
    Q_D(ApartStore);
    // Nothing was ever marked: nothing to take away, and no reason to write the file.
    if (!d->db.isOpen())
        return false;
    if (!d->hasTable())
        return true;

    QStringList unmarked;
    const bool stored = d->write("unmarking apart", contactUri,
                                 [&] { return d->changePairs(DeletePair, contactUri, otherContactUris, &unmarked); });
    if (!stored)
        return false;
    for (const QString &other : std::as_const(unmarked))
        d->knownPairs.remove(ordered(contactUri, other));
    for (const QString &other : std::as_const(unmarked))
        Q_EMIT unmarkedApart(contactUri, other);
    return true;
}

} // namespace Amicor

#include "moc_apartstore.cpp"
