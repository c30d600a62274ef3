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

    To keep the merges in another file, name it before anything else uses the store
    (the persons model, person data and the merge functions all call instance()):
    \code
    PersonManager::instance(QStringLiteral("/path/to/persondb"));
    \endcode
*/
class AMICORCORE_EXPORT PersonManager : public QObject
{
    Q_OBJECT
public:
    //! The process-wide store; \a databasePath counts only on the first call (empty: the default file).
    static PersonManager *instance(const QString &databasePath = QString());

    /*!
        Opens, and if needed creates, the database file \a databasePath. A file that cannot
        be opened is reported as a warning; every query then answers empty. Only one
        store may exist per process: use instance().
    */
    PersonManager(const QString &databasePath, QObject *parent = nullptr);
    ~PersonManager() override;

    //! Every merged contact, as person URI to contact URI.
    QMultiHash<QString, QString> allPersons() const;
    //! The contacts of the person \a personUri; empty for anything but a person URI.
    QStringList contactsForPersonUri(const QString &personUri) const;
    //! The person \a contactUri belongs to, or a null string.
    QString personUriForContact(const QString &contactUri) const;

public Q_SLOTS:
    //! Makes \a ids one person and returns its URI; empty when nothing was merged.
    QString mergeContacts(const QStringList &ids);
    //! Takes a contact, or every contact of a person URI, out of the merges; false when the store could not write.
    bool unmergeContact(const QString &id);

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
