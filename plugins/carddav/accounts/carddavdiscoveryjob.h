// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcarddavaccounts_export.h"
#include "carddavaccount.h"

#include "vxjob.h"

#include <QtCore/QScopedPointer>

class CardDavEngine;
namespace CardDavHttp
{
struct Access;
}

namespace Amicor
{
class CardDavDiscoveryJobPrivate;

/*!
    Finds the address books of a user on a CardDAV server (RFC 6764, RFC 6352): from the
    server's "/.well-known/carddav" or the URL given, through the user's principal
    (current-user-principal) and its addressbook-home-set to the address books below it.
    A URL that is itself an address book is taken as it is.

    Every URL the server names must stay on the host of the URL given; redirects too.
    After result(): account() holds the account with the address books found, or
    error() is set and errorString() says why in one line.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavDiscoveryJob : public VxJob
{
    Q_OBJECT
public:
    //! Why the discovery failed; see errorString() for the details.
    enum Error {
        ServerError = FirstSubclassError, //!< the server could not be reached or refused the requests
        CredentialsRefused,             //!< the user name or password is wrong (401)
        NoAddressBook,                  //!< the server answered but has no address book for the user
    };
    Q_ENUM(Error)

    //! A discovery for \a userName with \a password, starting at \a serverUrl.
    CardDavDiscoveryJob(const QUrl &serverUrl, const QString &userName, const QString &password, QObject *parent = nullptr);
    /*!
        A discovery for the server and user of \a account with \a password, trusting the
        account's CA file and pinned certificate; account() then keeps those settings.
        With an empty \a password the account's password command gives it.
    */
    CardDavDiscoveryJob(const CardDavAccount &account, const QString &password, QObject *parent = nullptr);
    ~CardDavDiscoveryJob() override;

    //! Starts the discovery on the event loop; result() follows when it is over.
    void start() override;

    //! The account with the address books found; valid after a successful result().
    CardDavAccount account() const;

private:
    friend class CardDavDiscoveryJobPrivate;
    friend class ::CardDavEngine;
    // The engine's rediscovery, with the credentials it holds in no other form.
    void setAccess(const CardDavHttp::Access &access);
    /*
        The address-book homes listed in full after a successful result(): answered from
        the URL asked, not cut short. A book of the account below one of them and missing
        from its listing may be gone; empty when the server URL named a book itself.
    */
    QList<QUrl> listedHomes() const;
    QScopedPointer<CardDavDiscoveryJobPrivate> d;
};
} // namespace Amicor
