// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcarddavaccounts_export.h"

#include "vxjob.h"

#include <QtCore/QUrl>

namespace Amicor
{
class CardDavEditJobPrivate;

/*!
    One change of a CardDAV card sent to its server: a new card, a changed one or a
    deletion, with the outcome. The account's password is awaited first (given to
    CardDavAccounts::setPassword(), from the secret store, or from the account's password
    command). The cache and every persons model follow once the server took the change.

    \\code
    auto *job = Amicor::CardDavEditJob::removeCard(uri);
    connect(job, &VxJob::result, this, [job] {
        if (job->error())
            showError(job->errorString()); // "the server refused the change: ..."
    });
    job->start();
    \\endcode

    error() and errorString() are valid after finished(). The job deletes itself after
    result(), as every VxJob does.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavEditJob : public VxJob
{
    Q_OBJECT
public:
    //! Why the change did not go through as asked; see errorString() for the details.
    enum Error {
        NoSuchCard = FirstSubclassError, //!< the URI names no cached card of a configured account
        InvalidCard,                     //!< the text given holds no vCard
        NoAddressBook,                   //!< there is no (such) address book to add the card to
        NeedsPassword,                   //!< no password was given, stored or printed by the password command
        CredentialsRefused,              //!< the server refused the user name or password (401)
        Refused,                         //!< the server refused the change (another 4xx or 5xx)
        ServerUnreachable,               //!< no complete answer arrived (offline, too slow, certificate refused)
        /*!
            The card was changed or deleted on the server too. Nothing of the user's was
            lost: a deleted card was stored again with the edit, a changed one's version
            is shown and the edit was kept as a copy (copyUri()); a deletion was not
            made, the server's new version is shown.
        */
        Conflict,
    };
    Q_ENUM(Error)

    //! Adds \\a vcard to \\a addressBook, or to the first account's default address book when it is empty.
    static CardDavEditJob *addCard(const QByteArray &vcard, const QUrl &addressBook = QUrl(), QObject *parent = nullptr);
    //! Replaces the card \\a uri by \\a vcard.
    static CardDavEditJob *changeCard(const QString &uri, const QByteArray &vcard, QObject *parent = nullptr);
    //! Deletes the card \\a uri.
    static CardDavEditJob *removeCard(const QString &uri, QObject *parent = nullptr);

    ~CardDavEditJob() override;

    //! Sends the change on the event loop; result() follows when the server answered.
    void start() override;

    //! The card's contact URI; for a new card, valid once it was stored.
    QString uri() const;
    //! Where the user's version was kept after a Conflict with a changed card; else empty.
    QString copyUri() const;

private:
    CardDavEditJob(int operation, const QString &uri, const QByteArray &vcard, const QUrl &addressBook, QObject *parent);
    Q_DECLARE_PRIVATE(CardDavEditJob)
};
} // namespace Amicor
