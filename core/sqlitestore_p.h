// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "personmanager.h"
#include "sqlstatements_p.h"

#include <QtCore/QThread>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <functional>
#include <initializer_list>

namespace Amicor
{

/*
    The one way the stores of "persondb" (the merge store, the apart store) talk to the
    file: a connection of their own, the statements of sqlstatements_p.h with bound values,
    one rule for waiting on other programs and one error model (PersonManager::Error).

    Waiting. Other programs may write the same file at any time. Every statement that finds
    the file locked is tried again, with a short random back-off, until s_lockWaitMs have
    passed; only then is the file reported as locked. A write runs as one transaction that
    takes the write lock first (BEGIN IMMEDIATE); a lock conflict anywhere in it rolls it
    back and runs the whole change again, so that what it read is never stale.

    Journal. The file keeps SQLite's rollback journal (a "-journal" file only while a
    transaction commits), not WAL: the data folder may be a network file system, where
    WAL's shared memory is unsafe, a WAL file hides damage to the main file until the next
    checkpoint, and an older program would find its file switched for good. The retries
    above give the fairness WAL would: every transaction is milliseconds long.

    Refusing foreign files. Before anything is written, the schema is read: a file that
    holds tables other than ours, or one of ours in another shape, is no store of ours and
    is never written (CorruptError).

    Thread: the connection may be used only on the thread that made the store; a call from
    another thread is refused with a warning and touches nothing of the store.
*/
class SqliteStore
{
public:
    SqliteStore(const QString &databasePath, const QString &connectionName);
    ~SqliteStore();
    Q_DISABLE_COPY(SqliteStore)

    QString databasePath() const { return m_databasePath; }
    bool isOpen() const { return m_db.isOpen(); }

    /*
        Opens the file and checks that it is a store of ours (or empty). With \a makeMergeTable,
        makes the persons table and its indexes where missing. False when that fails: the
        reason is error() and openError(), and the store stays closed.
    */
    [[nodiscard]] bool open(bool makeMergeTable);
    PersonManager::Error openError() const { return m_openError; }
    //! Whether the file holds the table or index \a name (as found at the last open()).
    bool hasObject(const char *name) const;
    /*
        Whether the file holds the table \a name now, in \a exists: another program may have
        made it since open(). False when the file could not be read (see read() for \a quiet).
    */
    [[nodiscard]] bool tableExists(const char *name, bool *exists, bool quiet) const;

    /*
        A statement outside a transaction, tried again while the file is locked (up to the
        wait). Inactive when it could not run; unless \a quiet, it is then the error(), and a
        read that ran clears the error(). A store that is not open answers at once, with its
        openError().
    */
    QSqlQuery read(Sql statement, std::initializer_list<QVariant> values = {}, bool quiet = false) const;

    /*
        Runs \a change as one write transaction. \a change runs statements with exec() and
        returns false after fail() when it can't go on; it may run more than once (after a
        lock conflict), so it starts from scratch each time. True once the commit went
        through; false with error() set, and nothing stored, otherwise.
    */
    [[nodiscard]] bool write(const std::function<bool()> &change);
    //! A statement inside write(): run once. A failure is for \a change to pass to fail().
    QSqlQuery exec(Sql statement, std::initializer_list<QVariant> values = {});
    //! exec(), passing a failure to fail(); whether the statement ran.
    [[nodiscard]] bool apply(Sql statement, std::initializer_list<QVariant> values = {});

    //! Records why the current operation failed; the first failure is the cause, what follows only repeats it.
    void fail(const QSqlError &sqlError) const;
    void fail(PersonManager::Error error) const;
    void clearError() const;
    PersonManager::Error error() const { return m_error; }
    //! The SQLite text of the last failure, for the log.
    QString errorDetail() const { return m_errorDetail; }
    //! error() as a translated sentence fragment naming the file; empty for NoError.
    QString errorString() const;

private:
    PersonManager::Error errorOf(const QSqlError &error) const;
    bool checkSchema();
    bool onOwnThread() const;
    QSqlQuery run(Sql statement, std::initializer_list<QVariant> values) const;

    QSqlDatabase m_db;
    QString m_databasePath;
    QString m_connectionName;
    QThread *m_thread;
    mutable QStringList m_objects; // our tables and indexes in the file
    PersonManager::Error m_openError = PersonManager::NoError;
    mutable PersonManager::Error m_error = PersonManager::NoError;
    mutable QString m_errorDetail;
};

} // namespace Amicor
