// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personmanager.h"
#include "amicorcore_debug_p.h"
#include "global.h"
#include "sqlitestore_p.h"
#include "storefilewatcher_p.h"

#include <vxtranslatabletext.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaEnum>
#include <QtCore/QScopeGuard>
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

using Sql = Amicor::Sql;
} // namespace

class PersonManagerPrivate
{
    Q_DECLARE_PUBLIC(PersonManager)
public:
    PersonManagerPrivate(PersonManager *q, const QString &databasePath)
        : q_ptr(q)
        , store(databasePath, s_connectionName)
    {
    }

    // Opens the file and sets up the table; false, with the store's error set, when that fails.
    bool open();
    // Opens again a file that another program kept locked while the store opened it; its
    // rows are news to everyone who found the store empty, so they are announced.
    bool reopenIfLocked();

    // The first column of every row of \a query; a read that broke off midway is the store's error.
    QStringList firstColumn(QSqlQuery &query) const;

    // What one transaction changed, announced after its commit.
    struct Changes {
        QStringList moved; // contacts that left a person for another, in order
        QList<std::pair<QString, QString>> additions; // (contact URI, person URI), in order
        QStringList removed; // contacts that left the merges
    };
    // Inside a transaction: merges \a ids into one person and gives its URI in \a target.
    // With \a resolve, a contact of a person stands for its person.
    bool mergeGroup(QStringList ids, bool resolve, Changes &changes, QString &target);
    // Inside a transaction: takes \a id out of the merges.
    bool unmergeOne(const QString &id, Changes &changes);
    // Inside a transaction: the highest person number the file holds or ever handed out, 0 for none.
    bool highestNumber(qlonglong &number);
    // Within mergeGroups()' transaction the highest number is asked of the file once and then
    // followed here: no other writer can change it meanwhile. -1 outside, or not asked yet.
    qlonglong batchHighest = -1;
    bool inBatch = false;
    // Inside a transaction: keeps the highest person number the file has known, so that
    // an allocation never hands it out again when its rows are gone.
    bool keepHighestNumber();
    void announce(const Changes &changes);
    void warnFailure(const char *what, const QStringList &ids) const;

    // The rows of the file as this store last saw them, kept so that the changes of
    // other processes can be told from our own and announced as what they did.
    struct KnownRow {
        QString personUri;
        qsizetype order; // in the order the file lists its rows, for the order of announcements
    };
    using Rows = QList<std::pair<QString, QString>>; // (contact URI, person URI) in the file's order
    bool readDataVersion(qlonglong &version) const;
    bool readRows(Rows &rows, bool quiet) const;
    void takeRows(const Rows &rows);
    void remember(const QString &contactUri, const QString &personUri);
    void announceOtherWritersChanges();

    PersonManager *q_ptr;
    Amicor::SqliteStore store;
    QHash<QString, KnownRow> knownRows;
    qsizetype nextOrder = 0;
    qlonglong dataVersion = -1;
    QScopedPointer<StoreFileWatcher> watcher;
};

QStringList PersonManagerPrivate::firstColumn(QSqlQuery &query) const
{
    QStringList values;
    while (query.next())
        values.append(query.value(0).toString());
    if (query.lastError().isValid())
        store.fail(query.lastError());
    return values;
}

bool PersonManagerPrivate::open()
{
    if (!store.open(true))
        return false;
    // The version first: a commit in between makes the next look read the rows again. A
    // file whose rows can't be read (truncated, damaged inside) is as unusable as one that
    // can't be opened: an empty answer would pass for a store without merges.
    qlonglong version = -1;
    Rows rows;
    if (!readDataVersion(version) || !readRows(rows, false))
        return false;
    dataVersion = version;
    takeRows(rows);

    // Only a file can be shared with other programs (SQLite's ":memory:" is no file).
    if (!watcher && QFileInfo(store.databasePath()).isFile()) {
        Q_Q(PersonManager);
        watcher.reset(new StoreFileWatcher(store.databasePath()));
        QObject::connect(watcher.get(), &StoreFileWatcher::changed, q, [this] { announceOtherWritersChanges(); });
    }
    return true;
}

bool PersonManagerPrivate::reopenIfLocked()
{
    if (store.isOpen())
        return true;
    const QHash<QString, KnownRow> before = knownRows;
    if (store.openError() != PersonManager::LockedError || !open()) {
        store.clearError();
        store.fail(store.openError());
        return false;
    }
    // open() took the rows as known; announce them against what was known before.
    knownRows = before;
    dataVersion = -1;
    announceOtherWritersChanges();
    return true;
}

void PersonManagerPrivate::warnFailure(const char *what, const QStringList &ids) const
{
    // A store that never opened said so once; a conflict is the caller's to report.
    if (!store.isOpen() || store.error() == PersonManager::ConflictError || store.error() == PersonManager::ArgumentError)
        return;
    qCWarning(lcPeopleCore) << what << ids << QMetaEnum::fromType<PersonManager::Error>().valueToKey(store.error())
                            << store.databasePath() << store.errorDetail();
}

bool PersonManagerPrivate::readDataVersion(qlonglong &version) const
{
    QSqlQuery query = store.read(Sql::ReadDataVersion, {}, true);
    if (!query.next())
        return false;
    version = query.value(0).toLongLong();
    return true;
}

bool PersonManagerPrivate::readRows(Rows &rows, bool quiet) const
{
    QSqlQuery query = store.read(Sql::SelectAllPersons, {}, quiet);
    while (query.next())
        rows.append({query.value(1).toString(), Amicor::personUriPrefix() + query.value(0).toString()});
    if (!quiet && query.lastError().isValid())
        store.fail(query.lastError());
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
    if (!readDataVersion(version) || version == dataVersion || !readRows(rows, true))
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

bool PersonManagerPrivate::highestNumber(qlonglong &number)
{
    if (inBatch && batchHighest >= 0) {
        number = batchHighest;
        return true;
    }
    if (!store.apply(Sql::CreatePersonNumbers))
        return false;
    QSqlQuery query = store.exec(Sql::SelectHighestPerson);
    if (!query.isActive()) {
        store.fail(query.lastError());
        return false;
    }
    // A file without persons yields NULL, which counts as 0: the first person is number 1.
    number = query.next() ? query.value(0).toLongLong() : 0;
    if (inBatch)
        batchHighest = number;
    return true;
}

bool PersonManagerPrivate::keepHighestNumber()
{
    qlonglong number = 0;
    return highestNumber(number) && (number == 0 || store.apply(Sql::StoreHighestPerson, {number}));
}

bool PersonManagerPrivate::mergeGroup(QStringList ids, bool resolve, Changes &changes, QString &target)
{
    if (resolve) {
        for (QString &id : ids) {
            if (Amicor::isPersonUri(id))
                continue;
            QSqlQuery query = store.exec(Sql::SelectPersonOfContact, {id});
            if (!query.isActive()) {
                store.fail(query.lastError());
                return false;
            }
            if (query.next())
                id = Amicor::personUriPrefix() + query.value(0).toString();
        }
        ids.removeDuplicates();
        if (ids.size() < 2) {
            target = ids.value(0);
            return true;
        }
    }

    QStringList personUris;
    QStringList contactUris;
    for (const QString &id : std::as_const(ids))
        (Amicor::isPersonUri(id) ? personUris : contactUris).append(id);

    if (!personUris.isEmpty()) {
        target = personUris.constFirst();
    } else {
        // Above every number the file holds now and every number it ever handed out.
        qlonglong number = 0;
        if (!highestNumber(number))
            return false;
        ++number;
        if (!store.apply(Sql::StoreHighestPerson, {number}))
            return false;
        if (inBatch)
            batchHighest = number;
        target = Amicor::personUriPrefix() + QString::number(number);
    }
    const QString targetNumber = personNumber(target);

    // With a single person URI its contacts already carry the target number. The persons
    // merged away vanish; their numbers stay taken.
    if (personUris.size() > 1) {
        if (!keepHighestNumber())
            return false;
        QStringList moved;
        for (const QString &personUri : std::as_const(personUris)) {
            if (personUri == target)
                continue;
            QSqlQuery query = store.exec(Sql::SelectContactsOfPerson, {personNumber(personUri)});
            // A person whose contacts can't be read would silently stay apart.
            if (!query.isActive()) {
                store.fail(query.lastError());
                return false;
            }
            moved.append(firstColumn(query));
        }
        for (const QString &contactUri : std::as_const(moved)) {
            if (!store.apply(Sql::MoveContactToPerson, {targetNumber, contactUri}))
                return false;
            changes.moved.append(contactUri);
            changes.additions.append({contactUri, target});
        }
    }

    for (const QString &contactUri : std::as_const(contactUris)) {
        // Fails on a contact that already belongs to a person (UNIQUE), which undoes the merge.
        if (!store.apply(Sql::InsertContactIntoPerson, {contactUri, targetNumber}))
            return false;
        changes.additions.append({contactUri, target});
    }
    return store.error() == PersonManager::NoError;
}

bool PersonManagerPrivate::unmergeOne(const QString &id, Changes &changes)
{
    if (!Amicor::isPersonUri(id)) {
        if (!store.apply(Sql::DeleteContact, {id}))
            return false;
        changes.removed.append(id);
        return true;
    }
    QSqlQuery query = store.exec(Sql::SelectContactsOfPerson, {personNumber(id)});
    if (!query.isActive()) {
        store.fail(query.lastError());
        return false;
    }
    const QStringList contactUris = firstColumn(query);
    if (store.error() != PersonManager::NoError || !store.apply(Sql::DeletePerson, {personNumber(id)}))
        return false;
    changes.removed.append(contactUris);
    return true;
}

void PersonManagerPrivate::announce(const Changes &changes)
{
    Q_Q(PersonManager);
    // Known before anything is announced: the watcher then finds nothing new in our own write.
    for (const auto &addition : changes.additions)
        remember(addition.first, addition.second);
    for (const QString &contactUri : changes.removed)
        knownRows.remove(contactUri);
    for (const QString &contactUri : changes.removed)
        Q_EMIT q->contactRemovedFromPerson(contactUri);
    for (const QString &contactUri : changes.moved)
        Q_EMIT q->contactRemovedFromPerson(contactUri);
    for (const auto &addition : changes.additions)
        Q_EMIT q->contactAddedToPerson(addition.first, addition.second);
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
    , d_ptr(new PersonManagerPrivate(this, databasePath))
{
    Q_D(PersonManager);
    if (!d->open()) {
        qCWarning(lcPeopleCore) << "Couldn't open the database at" << databasePath;
        qCWarning(lcPeopleCore) << "The merges can't be read:" << QMetaEnum::fromType<Error>().valueToKey(d->store.error())
                                << d->store.errorDetail();
    }
}

PersonManager::~PersonManager()
{
    Q_D(PersonManager);
    d->watcher.reset();
}

QString PersonManager::databasePath() const
{
    Q_D(const PersonManager);
    return d->store.databasePath();
}

QMultiHash<QString, QString> PersonManager::allPersons() const
{
    Q_D(const PersonManager);
    QMultiHash<QString, QString> persons;
    PersonManagerPrivate::Rows rows;
    d->readRows(rows, false);
    for (const auto &[contactUri, personUri] : std::as_const(rows))
        persons.insert(personUri, contactUri);
    return persons;
}

QStringList PersonManager::contactsForPersonUri(const QString &personUri) const
{
    Q_D(const PersonManager);
    if (!Amicor::isPersonUri(personUri))
        return {};
    QSqlQuery query = d->store.read(Sql::SelectContactsOfPerson, {personNumber(personUri)});
    return d->firstColumn(query);
}

QString PersonManager::personUriForContact(const QString &contactUri) const
{
    Q_D(const PersonManager);
    QSqlQuery query = d->store.read(Sql::SelectPersonOfContact, {contactUri});
    if (query.next())
        return Amicor::personUriPrefix() + query.value(0).toString();
    if (query.lastError().isValid())
        d->store.fail(query.lastError());
    return QString();
}

PersonManager::Error PersonManager::error() const
{
    Q_D(const PersonManager);
    return d->store.error();
}

QString PersonManager::errorString() const
{
    Q_D(const PersonManager);
    return d->store.errorString();
}

QString PersonManager::mergeContacts(const QStringList &ids)
{
    Q_D(PersonManager);
    d->store.clearError();
    if (ids.size() < 2)
        return QString();
    for (const QString &id : ids) {
        if (Amicor::isPersonUri(id) && !isWritablePersonNumber(personNumber(id))) {
            qCWarning(lcPeopleCore) << "Not merging into a malformed person URI" << id;
            d->store.fail(ConflictError);
            return QString();
        }
    }
    // Without a transaction each statement would commit on its own: a failure or a crash
    // halfway would leave half a merge behind. Allocating a new person number inside the
    // transaction also keeps it from being taken by another writer of the same file.
    PersonManagerPrivate::Changes changes;
    QString target;
    const bool stored = d->reopenIfLocked() && d->store.write([&] {
        changes = {};
        return d->mergeGroup(ids, false, changes, target);
    });
    // Announce only what is stored: listeners must never see a merge that a failed commit took back.
    if (!stored) {
        d->warnFailure("Couldn't store the merge of", ids);
        return QString();
    }
    d->announce(changes);
    return target;
}

QStringList PersonManager::mergeGroups(const QList<QStringList> &groups)
{
    Q_D(PersonManager);
    d->store.clearError();
    QStringList all;
    for (const QStringList &group : groups) {
        for (const QString &id : group) {
            if (id.isEmpty() || (Amicor::isPersonUri(id) && !isWritablePersonNumber(personNumber(id)))) {
                qCWarning(lcPeopleCore) << "Not merging a malformed URI" << id;
                d->store.fail(id.isEmpty() ? ArgumentError : ConflictError);
                return {};
            }
        }
        all.append(group);
    }
    if (groups.isEmpty())
        return {};
    PersonManagerPrivate::Changes changes;
    QStringList targets;
    const bool stored = d->reopenIfLocked() && d->store.write([&] {
        changes = {};
        targets.clear();
        // Asked again in every attempt: a rerun starts from what the file holds.
        d->inBatch = true;
        d->batchHighest = -1;
        const auto batchDone = qScopeGuard([d] { d->inBatch = false; });
        for (const QStringList &group : groups) {
            QString target;
            if (!d->mergeGroup(group, true, changes, target))
                return false;
            targets.append(target);
        }
        return true;
    });
    if (!stored) {
        d->warnFailure("Couldn't store the merges of", all);
        return {};
    }
    d->announce(changes);
    return targets;
}

bool PersonManager::unmergeContact(const QString &id)
{
    return unmergeContacts({id});
}

bool PersonManager::unmergeContacts(const QStringList &ids)
{
    Q_D(PersonManager);
    if (ids.isEmpty())
        return true;
    // One transaction, so that the contacts announced are exactly the rows taken out,
    // whatever another writer does in between.
    PersonManagerPrivate::Changes changes;
    const bool stored = d->reopenIfLocked() && d->store.write([&] {
        changes = {};
        if (!d->keepHighestNumber())
            return false;
        for (const QString &id : ids) {
            if (!d->unmergeOne(id, changes))
                return false;
        }
        return true;
    });
    // Nothing was taken out: say so instead of announcing an unmerge that didn't happen.
    if (!stored) {
        d->warnFailure("Couldn't unmerge", ids);
        return false;
    }
    d->announce(changes);
    return true;
}

bool PersonManager::renameContact(const QString &contactUri, const QString &newContactUri)
{
    Q_D(PersonManager);
    d->store.clearError();
    PersonManagerPrivate::Changes changes;
    const bool stored = d->reopenIfLocked() && d->store.write([&] {
        changes = {};
        QSqlQuery query = d->store.exec(Sql::SelectPersonOfContact, {contactUri});
        if (!query.isActive()) {
            d->store.fail(query.lastError());
            return false;
        }
        if (!query.next())
            return true;
        const QString personUri = Amicor::personUriPrefix() + query.value(0).toString();
        query.finish();
        // The new URI's own row, if any, makes the UNIQUE column refuse: a conflict.
        if (!d->store.apply(Sql::RenameContact, {newContactUri, contactUri}))
            return false;
        changes.removed.append(contactUri);
        changes.additions.append({newContactUri, personUri});
        return true;
    });
    if (!stored) {
        d->warnFailure("Couldn't keep the merge under a new URI of", {contactUri, newContactUri});
        return false;
    }
    d->announce(changes);
    return true;
}

#include "moc_personmanager.cpp"
