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
*/
class AMICORCORE_EXPORT PersonManager : public QObject
{
    Q_OBJECT
public:
    //! The process-wide store; \a databasePath counts only on the first call (empty: the default file).
    static PersonManager *instance(const QString &databasePath = QString());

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
    //! Takes a contact, or every contact of a person URI, out of the merges.
    bool unmergeContact(const QString &id);

Q_SIGNALS:
    void contactAddedToPerson(const QString &contactUri, const QString &newPersonUri);
    void contactRemovedFromPerson(const QString &contactUri);

private:
    Q_DISABLE_COPY(PersonManager)
    QScopedPointer<PersonManagerPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonManager)
};
