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

    One instance serves the process; reach it through instance(), which makes it on the
    first call and keeps it until the process ends (Amicor::ApartStore::instance() is its
    child). It must be used from the thread that created it.

    Several processes may share the file. Writers take turns: each change is one
    transaction, tried again while another program holds the file, for up to ten seconds.
    Merges that another process stores are announced with the same signals as local ones,
    once the event loop runs, so that every open model regroups.

    A file that can't be read is never mistaken for one without merges: error() tells why
    the last operation, a read included, found nothing. A file of another program's (other
    tables, or a "persons" table of another shape) is refused and never written.

    Person numbers are never reused: the number of a person whose merge was undone is not
    given to another one, even after the last of its rows is gone.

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
    //! Why the store could not be opened, or why its last operation (a read or a change) failed.
    enum Error {
        NoError, //!< the last operation succeeded
        LockedError, //!< another program kept the file locked for longer than the store waits
        ReadOnlyError, //!< the file, its folder or its file system can't be written
        CorruptError, //!< the file is damaged, or it is no merge store
        MissingError, //!< the file can't be opened or made, or it was removed or moved away while in use
        ConflictError, //!< the change contradicts the stored merges (a contact that already belongs to a person, a malformed person URI)
        WriteError, //!< anything else that kept the change out of the file, such as a full disk
        ArgumentError, //!< the change names no contact (an empty URI, a person URI where a contact's is needed, a contact apart from itself)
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

    /*!
        Why the last operation failed: opening the file (right after construction), a read
        (allPersons(), contactsForPersonUri(), personUriForContact()) that answered empty
        because the file could not be read, or a change that stored nothing. NoError after
        one that succeeded. Reads of a store that could not be opened keep the reason.
    */
    Error error() const;
    //! The error() as a translated sentence fragment naming the file, for example to follow "not merged: ".
    QString errorString() const;

public Q_SLOTS:
    //! Makes \a ids one person and returns its URI; empty when nothing was merged.
    [[nodiscard]] QString mergeContacts(const QStringList &ids);
    //! Takes a contact, or every contact of a person URI, out of the merges; false when nothing was stored (see errorString()).
    [[nodiscard]] bool unmergeContact(const QString &id);

public:
    /*!
        Merges each of \a groups into one person, all in one transaction: every group is
        stored, or none (also when the process is killed midway). Unlike mergeContacts(), a
        contact that already belongs to a person stands for that person, looked up inside
        the transaction: another program's merge between the caller's look and this call
        can't make it fail. Pass the contacts rather than their person URIs to follow such
        merges too. A group that is one person already gives that person's URI (a single
        loose contact: its own URI) and changes nothing. A later group may take up persons
        of an earlier one.

        Returns the person URI of each group, in order; an empty list when nothing was
        stored (see error()). The signals follow the commit, group by group.
        \code
        const QStringList persons = store->mergeGroups({{annaWork, annaHome}, {kaiPhone, kaiMail}});
        if (persons.isEmpty())
            qWarning() << "nothing merged:" << store->errorString();
        \endcode
    */
    [[nodiscard]] QStringList mergeGroups(const QList<QStringList> &groups);
    /*!
        Takes every one of \a ids (contacts, or persons with all their contacts) out of the
        merges in one transaction; false, with nothing changed, when the store refused.
    */
    [[nodiscard]] bool unmergeContacts(const QStringList &ids);
    /*!
        Keeps the merge of \a contactUri under \a newContactUri, the URI its source gives
        the same contact now (its folder was moved or copied): announced as the contact
        leaving its person and the new URI joining it. True also when \a contactUri was
        never merged (nothing to keep); false when nothing could be stored, or when
        \a newContactUri belongs to a person already.
    */
    [[nodiscard]] bool renameContact(const QString &contactUri, const QString &newContactUri);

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
