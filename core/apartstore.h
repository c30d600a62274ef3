// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"
#include "personmanager.h"

#include <QtCore/QMultiHash>
#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QStringList>

namespace Amicor
{
class ApartStorePrivate;

/*!
    The pairs of contacts that the user declared to be different people: "not the same
    person", remembered beside the merges in the same "persondb" file, in a table of its
    own. DuplicatesFinder never proposes two persons whose contacts are marked apart, by
    any rule, and MatchesSolver refuses to merge them.

    Marks are kept by contact URI, so they hold whatever merges and unmerges happen
    around the contacts. A file without marks is never written to: its table is made by
    the first markApart(), so a file of an older version opens unchanged.

    One instance serves the process, on the file of the merge store; reach it through
    instance(), which makes it the child of PersonManager::instance(): both live until the
    process ends. Use it from the thread that created it. It shares the merge store's rules
    for the file: other programs may write it at the same time and each change waits its
    turn (see PersonManager), failures are told by error() with the merge store's errors,
    and a file of another program's is refused and never written. The marks that another
    program stores or takes away are announced with the same signals as local ones, once
    the event loop runs, the lesser contact URI first.

    \code
    Amicor::ApartStore *apart = Amicor::ApartStore::instance();
    if (!apart->markApart(QStringLiteral("vcard:/home/ada/anna.vcf"), QStringLiteral("vcard:/home/ada/anna2.vcf")))
        qWarning() << "not remembered";
    \endcode
*/
class AMICORCORE_EXPORT ApartStore : public QObject
{
    Q_OBJECT
public:
    //! The process-wide store, on the file of PersonManager::instance().
    static ApartStore *instance();

    /*!
        Opens the database file \a databasePath with a connection of its own. A file that
        cannot be opened is reported as a warning; every query then answers empty and every
        change fails.
    */
    explicit ApartStore(const QString &databasePath, QObject *parent = nullptr);
    ~ApartStore() override;

    //! The file the marks are kept in.
    QString databasePath() const;

    /*!
        Why the last operation failed: opening the file (right after construction), a read
        that answered empty because the file could not be read, or a change that stored
        nothing (ArgumentError for URIs that name no contact). NoError after one that succeeded.
    */
    PersonManager::Error error() const;
    //! The error() as a translated sentence fragment naming the file.
    QString errorString() const;

    //! Every marked pair once, the lesser contact URI as key.
    QMultiHash<QString, QString> allApart() const;
    //! The contacts marked apart from \a contactUri.
    QStringList contactsApartFrom(const QString &contactUri) const;
    //! Whether \a contactUri and \a otherContactUri are marked apart (in either order).
    bool isApart(const QString &contactUri, const QString &otherContactUri) const;

public Q_SLOTS:
    /*!
        Marks \a contactUri apart from each of \a otherContactUris, all in one transaction.
        Only contact URIs are taken: a person URI ("amicor://...") stands for contacts that
        change with every merge. Pairs that are marked already stay as they are. False, with
        nothing stored, when a URI is empty or a person URI, when a contact would be apart
        from itself, or when the file could not be written (see error()).
    */
    [[nodiscard]] bool markApart(const QString &contactUri, const QStringList &otherContactUris);
    //! Takes the marks between \a contactUri and each of \a otherContactUris away; false when the file could not be written.
    [[nodiscard]] bool unmarkApart(const QString &contactUri, const QStringList &otherContactUris);

Q_SIGNALS:
    //! \a contactUri and \a otherContactUri were newly marked apart; emitted after the change is stored.
    void markedApart(const QString &contactUri, const QString &otherContactUri);
    //! The mark between \a contactUri and \a otherContactUri was taken away; emitted after the change is stored.
    void unmarkedApart(const QString &contactUri, const QString &otherContactUri);

private:
    Q_DISABLE_COPY(ApartStore)
    QScopedPointer<ApartStorePrivate> d_ptr;
    Q_DECLARE_PRIVATE(ApartStore)
};

} // namespace Amicor
