// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include <QtCore/QMultiHash>
#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QStringList>

class PersonManagerPrivate;

/*!
    The merge store: which contacts the user declared to be one person, kept in the
    SQLite file "persondb" (by default in the "amicor" folder of the writable generic
    data location). A merged person is known as "amicor://" followed by its number.

    One instance serves the process; reach it through instance(). It must be used
    from the thread that created it.

    Several processes may share the file. Writers wait for each other (for a bounded
    time), and merges that another process stores are announced with the same signals
    as local ones, once the event loop runs, so that every open model regroups.

    \code
    PersonManager *store = PersonManager::instance();
    if (store->mergeContacts({first, second}).isEmpty())
        qWarning() << "not merged:" << store->errorString();
    \endcode

    To keep the merges in another file, name it before anything else uses the store
    (the persons model, person data and the merge functions all call instance()):
    \code
    PersonManager::instance(QStringLiteral("/path/to/persondb"));
    \endcode
*/
// Outside the Amicor namespace: an older class, kept where existing callers name it.
class AMICORCORE_EXPORT PersonManager : public QObject
{
    Q_OBJECT
public:
    //! Why the store could not be opened, or why the last merge or unmerge stored nothing.
    enum Error {
        NoError, //!< the last change was stored
        LockedError, //!< another program kept the file locked for longer than the store waits
        ReadOnlyError, //!< the file, its folder or its file system can't be written
        CorruptError, //!< the file is damaged, or it is no merge store
        MissingError, //!< the file can't be opened or made, or it was removed or moved away while in use
        ConflictError, //!< the change contradicts the stored merges (a contact that already belongs to a person, a malformed person URI)
        WriteError, //!< anything else that kept the change out of the file, such as a full disk
    };
    Q_ENUM(Error)

    //! The process-wide store; \a databasePath counts only on the first call (empty: the default file).
    static PersonManager *instance(const QString &databasePath = QString());

    /*!
        Opens, and if needed creates, the database file \a databasePath. A file that cannot
        be opened is reported as a warning; every query then answers empty. Only one
        store may exist per process: use instance().
    */
    PersonManager(const QString &databasePath, QObject *parent = nullptr);
    ~PersonManager() override;

    /*!
        The file the merges are kept in: the one given to the constructor or to the first
        instance(), else the default file. Amicor::ApartStore keeps its marks in it too.
    */
    QString databasePath() const;

    //! Every merged contact, as person URI to contact URI.
    QMultiHash<QString, QString> allPersons() const;
    //! The contacts of the person \a personUri; empty for anything but a person URI.
    QStringList contactsForPersonUri(const QString &personUri) const;
    //! The person \a contactUri belongs to, or a null string.
    QString personUriForContact(const QString &contactUri) const;

    //! Why the last mergeContacts() or unmergeContact() failed; NoError after one that stored its change.
    Error error() const;
    //! The error() as a translated sentence fragment naming the file, for example to follow "not merged: ".
    QString errorString() const;

public Q_SLOTS:
    //! Makes \a ids one person and returns its URI; empty when nothing was merged.
    [[nodiscard]] QString mergeContacts(const QStringList &ids);
    //! Takes a contact, or every contact of a person URI, out of the merges; false when nothing was stored (see errorString()).
    [[nodiscard]] bool unmergeContact(const QString &id);

Q_SIGNALS:
    //! \a contactUri became part of the person \a newPersonUri; emitted after the change is stored.
    void contactAddedToPerson(const QString &contactUri, const QString &newPersonUri);
    //! \a contactUri left its person; emitted after the change is stored.
    void contactRemovedFromPerson(const QString &contactUri);

private:
    Q_DISABLE_COPY(PersonManager)
    QScopedPointer<PersonManagerPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonManager)
};
