// SPDX-License-Identifier: LGPL-2.1-or-later
#include "apartstore.h"

#include "amicorcore_debug_p.h"
#include "global.h"
#include "personmanager.h"
#include "sqlitestore_p.h"
#include "storefilewatcher_p.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMetaEnum>
#include <QtCore/QSet>

#include <algorithm>

namespace
{
using Amicor::Sql;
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
    ApartStorePrivate(const QString &databasePath, const QString &connectionName)
        : store(databasePath, connectionName)
    {
    }

    // Runs \a statement on the pair of \a contactUri with each of \a others and notes in
    // \a changed the others whose row it inserted or deleted; false when one failed.
    bool changePairs(Sql statement, const QString &contactUri, const QStringList &others, QStringList *changed);
    // Every stored pair; false when the file could not be read (a file without the table holds none).
    bool readPairs(QSet<Pair> *pairs, bool quiet) const;
    // Announces the marks another process stored or took away since this store last looked.
    void announceOtherWritersChanges(ApartStore *q);

    SqliteStore store;
    // The pairs as this store last saw them, so that another process's changes can be told from our own.
    QSet<Pair> knownPairs;
    QScopedPointer<StoreFileWatcher> watcher;
};

bool ApartStorePrivate::readPairs(QSet<Pair> *pairs, bool quiet) const
{
    pairs->clear();
    bool exists = false;
    if (!store.tableExists("apart", &exists, quiet))
        return false;
    if (!exists)
        return true;
    QSqlQuery query = store.read(Sql::SelectAllPairs, {}, quiet);
    while (query.next())
        pairs->insert({query.value(0).toString(), query.value(1).toString()});
    if (!quiet && query.lastError().isValid())
        store.fail(query.lastError());
    return query.isActive() && !query.lastError().isValid();
}

void ApartStorePrivate::announceOtherWritersChanges(ApartStore *q)
{
    QSet<Pair> pairs;
    // Unreadable (locked, or gone for a moment): looked at again with the next change.
    if (!readPairs(&pairs, true) || pairs == knownPairs)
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

bool ApartStorePrivate::changePairs(Sql statement, const QString &contactUri, const QStringList &others, QStringList *changed)
{
    for (const QString &other : others) {
        const auto [first, second] = ordered(contactUri, other);
        const QSqlQuery query = store.exec(statement, {first, second});
        if (!query.isActive()) {
            store.fail(query.lastError());
            return false;
        }
        if (query.numRowsAffected() > 0 && !changed->contains(other))
            changed->append(other);
    }
    return true;
}

ApartStore *ApartStore::instance()
{
    // The merge store's child, on its file: both live until the process ends.
    static ApartStore *const s_instance = [] {
        PersonManager *merges = PersonManager::instance();
        return new ApartStore(merges->databasePath(), merges);
    }();
    return s_instance;
}

ApartStore::ApartStore(const QString &databasePath, QObject *parent)
    : QObject(parent)
    // A connection name per store: tests and tools may open several on one file.
    , d_ptr(new ApartStorePrivate(databasePath, QStringLiteral("amicorApartStore-%1").arg(quintptr(this), 0, 16)))
{
    Q_D(ApartStore);
    // Reads only: a file without marks is not written to until the first mark.
    if (!d->store.open(false) || !d->readPairs(&d->knownPairs, false)) {
        qCWarning(lcPeopleCore) << "Couldn't open the database at" << databasePath;
        qCWarning(lcPeopleCore) << "The marks can't be read:" << QMetaEnum::fromType<PersonManager::Error>().valueToKey(d->store.error())
                                << d->store.errorDetail();
        return;
    }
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
}

QString ApartStore::databasePath() const
{
    Q_D(const ApartStore);
    return d->store.databasePath();
}

PersonManager::Error ApartStore::error() const
{
    Q_D(const ApartStore);
    return d->store.error();
}

QString ApartStore::errorString() const
{
    Q_D(const ApartStore);
    return d->store.errorString();
}

QMultiHash<QString, QString> ApartStore::allApart() const
{
    Q_D(const ApartStore);
    QSet<Pair> pairs;
    d->readPairs(&pairs, false);
    QMultiHash<QString, QString> marks;
    marks.reserve(pairs.size());
    for (const auto &[contact, other] : std::as_const(pairs))
        marks.insert(contact, other);
    return marks;
}

QStringList ApartStore::contactsApartFrom(const QString &contactUri) const
{
    Q_D(const ApartStore);
    bool exists = false;
    if (!d->store.tableExists("apart", &exists, false) || !exists)
        return {};
    QStringList partners;
    QSqlQuery query = d->store.read(Sql::SelectPartners, {contactUri, contactUri});
    while (query.next())
        partners.append(query.value(0).toString());
    if (query.lastError().isValid())
        d->store.fail(query.lastError());
    return partners;
}

bool ApartStore::isApart(const QString &contactUri, const QString &otherContactUri) const
{
    Q_D(const ApartStore);
    bool exists = false;
    if (!d->store.tableExists("apart", &exists, false) || !exists)
        return false;
    const auto [first, second] = ordered(contactUri, otherContactUri);
    return d->store.read(Sql::SelectPair, {first, second}).next();
}

bool ApartStore::markApart(const QString &contactUri, const QStringList &otherContactUris)
{
    Q_D(ApartStore);
    d->store.clearError();
    const QStringList uris = QStringList(otherContactUris) << contactUri;
    for (const QString &uri : uris) {
        if (uri.isEmpty() || isPersonUri(uri)) {
            qCWarning(lcPeopleCore) << "Not marking apart: not a contact URI" << uri;
            d->store.fail(PersonManager::ArgumentError);
            return false;
        }
    }
    if (otherContactUris.contains(contactUri)) {
        qCWarning(lcPeopleCore) << "Not marking a contact apart from itself" << contactUri;
        d->store.fail(PersonManager::ArgumentError);
        return false;
    }

    QStringList marked;
    const bool stored = d->store.write([&] {
        marked.clear();
        return d->store.apply(Sql::CreateApart) && d->store.apply(Sql::CreateApartOtherIndex)
            && d->changePairs(Sql::InsertPair, contactUri, otherContactUris, &marked);
    });
    if (!stored) {
        qCWarning(lcPeopleCore) << "Couldn't store marking apart" << contactUri << d->store.errorDetail();
        return false;
    }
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
    bool exists = false;
    if (!d->store.tableExists("apart", &exists, false))
        return false;
    if (!exists)
        return true;

    QStringList unmarked;
    const bool stored = d->store.write([&] {
        unmarked.clear();
        return d->changePairs(Sql::DeletePair, contactUri, otherContactUris, &unmarked);
    });
    if (!stored) {
        qCWarning(lcPeopleCore) << "Couldn't store unmarking apart" << contactUri << d->store.errorDetail();
        return false;
    }
    for (const QString &other : std::as_const(unmarked))
        d->knownPairs.remove(ordered(contactUri, other));
    for (const QString &other : std::as_const(unmarked))
        Q_EMIT unmarkedApart(contactUri, other);
    return true;
}

} // namespace Amicor

#include "moc_apartstore.cpp"
