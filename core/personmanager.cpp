// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personmanager.h"
#include "amicorcore_debug_p.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <initializer_list>
#include <utility>

namespace
{
constexpr QLatin1String s_personUriPrefix("amicor://");
constexpr QLatin1String s_connectionName("amicorPersonsManager");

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
};

bool isPersonUri(const QString &uri)
{
    return uri.startsWith(s_personUriPrefix);
}

QString personNumber(const QString &personUri)
{
    return personUri.mid(s_personUriPrefix.size());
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
public:
    // A fresh query of \a statement, run with \a values bound in order; inactive when it
    // could not run. A database that never opened is not asked at all, so that every
    // statement fails quietly instead of warning on each call.
    QSqlQuery exec(Statement statement, std::initializer_list<QVariant> values = {}) const;

    QSqlDatabase db;
};

QSqlQuery PersonManagerPrivate::exec(Statement statement, std::initializer_list<QVariant> values) const
{
    QSqlQuery query(db);
    if (!db.isOpen())
        return query;
    if (!query.prepare(QLatin1String(s_statements[statement]))) {
        qCDebug(lcPeopleCore) << "Couldn't prepare" << s_statements[statement] << query.lastError().text();
        return query;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qCDebug(lcPeopleCore) << "Couldn't run" << s_statements[statement] << query.lastError().text();
    return query;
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
    , d_ptr(new PersonManagerPrivate)
{
    Q_D(PersonManager);
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_connectionName);
    d->db.setDatabaseName(databasePath);
    // SQLite opens lazily: a file that is not a database only shows when the schema is set up.
    if (!d->db.open() || !d->exec(CreateTable).isActive()) {
        qCWarning(lcPeopleCore) << "Couldn't open the database at" << databasePath;
        d->db.close();
        return;
    }
    d->exec(CreateContactIndex);
    d->exec(CreatePersonIndex);
}

PersonManager::~PersonManager()
{
    Q_D(PersonManager);
    // A later store may have taken the connection name over; leave its connection alone.
    const bool ours = QSqlDatabase::database(s_connectionName, false).driver() == d->db.driver();
    d->db.close();
    d->db = QSqlDatabase();
    if (ours)
        QSqlDatabase::removeDatabase(s_connectionName);
}

QMultiHash<QString, QString> PersonManager::allPersons() const
{
    Q_D(const PersonManager);
    QMultiHash<QString, QString> persons;
    QSqlQuery query = d->exec(SelectAllPersons);
    while (query.next())
        persons.insert(s_personUriPrefix + query.value(0).toString(), query.value(1).toString());
    return persons;
}

QStringList PersonManager::contactsForPersonUri(const QString &personUri) const
{
    Q_D(const PersonManager);
    if (!isPersonUri(personUri))
        return {};
    QStringList contactUris;
    QSqlQuery query = d->exec(SelectContactsOfPerson, {personNumber(personUri)});
    while (query.next())
        contactUris.append(query.value(0).toString());
    return contactUris;
}

QString PersonManager::personUriForContact(const QString &contactUri) const
{
    Q_D(const PersonManager);
    QSqlQuery query = d->exec(SelectPersonOfContact, {contactUri});
    if (query.next())
        return s_personUriPrefix + query.value(0).toString();
    return QString();
}

QString PersonManager::mergeContacts(const QStringList &ids)
{
    Q_D(PersonManager);
    if (ids.size() < 2)
        return QString();

    QStringList personUris;
    QStringList contactUris;
    for (const QString &id : ids) {
        if (!isPersonUri(id)) {
            contactUris.append(id);
            continue;
        }
        if (!isWritablePersonNumber(personNumber(id))) {
            qCWarning(lcPeopleCore) << "Not merging into a malformed person URI" << id;
            return QString();
        }
        personUris.append(id);
    }

    // Without a transaction each statement would commit on its own: a failure or a crash
    // halfway would leave half a merge behind. Allocating a new person number inside the
    // transaction also keeps it from being taken by another writer of the same file.
    if (!d->db.transaction()) {
        if (d->db.isOpen())
            qCWarning(lcPeopleCore) << "Couldn't start a transaction for merging" << ids
                                    << d->db.lastError().text();
        return QString();
    }

    QString target;
    if (!personUris.isEmpty()) {
        target = personUris.constFirst();
    } else {
        QSqlQuery query = d->exec(SelectHighestPerson);
        // An empty table yields NULL, which counts as 0: the first person is number 1.
        const qlonglong number = query.next() ? query.value(0).toLongLong() + 1 : 0;
        target = s_personUriPrefix + QString::number(number);
    }
    const QString targetNumber = personNumber(target);

    bool success = true;
    QStringList movedContacts;
    QList<std::pair<QString, QString>> additions;

    // With a single person URI its contacts already carry the target number.
    if (personUris.size() > 1) {
        for (const QString &personUri : std::as_const(personUris)) {
            if (personUri == target)
                continue;
            movedContacts.append(contactsForPersonUri(personUri));
        }
        for (const QString &contactUri : std::as_const(movedContacts)) {
            if (!d->exec(MoveContactToPerson, {targetNumber, contactUri}).isActive())
                success = false;
            additions.append({contactUri, target});
        }
    }

    for (const QString &contactUri : std::as_const(contactUris)) {
        // Fails on a contact that already belongs to a person (UNIQUE), which undoes the merge.
        if (!d->exec(InsertContactIntoPerson, {contactUri, targetNumber}).isActive())
            success = false;
        additions.append({contactUri, target});
    }

    // Announce only what is stored: listeners must never see a merge that a failed commit took back.
    if (!success || !d->db.commit()) {
        if (success)
            qCWarning(lcPeopleCore) << "Couldn't store the merge of" << ids << d->db.lastError().text();
        d->db.rollback();
        return QString();
    }

    for (const QString &contactUri : std::as_const(movedContacts))
        Q_EMIT contactRemovedFromPerson(contactUri);
    for (const auto &addition : std::as_const(additions))
        Q_EMIT contactAddedToPerson(addition.first, addition.second);
    return target;
}

bool PersonManager::unmergeContact(const QString &id)
{
    Q_D(PersonManager);
    const bool wholePerson = isPersonUri(id);
    const QStringList contactUris = wholePerson ? contactsForPersonUri(id) : QStringList{id};
    const QSqlQuery query = wholePerson ? d->exec(DeletePerson, {personNumber(id)}) : d->exec(DeleteContact, {id});
    // Nothing was taken out: say so instead of announcing an unmerge that didn't happen.
    if (!query.isActive()) {
        if (d->db.isOpen())
            qCWarning(lcPeopleCore) << "Couldn't unmerge" << id << query.lastError().text();
        return false;
    }
    for (const QString &contactUri : contactUris)
        Q_EMIT contactRemovedFromPerson(contactUri);
    return true;
}

#include "moc_personmanager.cpp"
