// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcarddavaccounts_export.h"
#include "carddavaccount.h"

/*!
    The CardDAV accounts of the user, kept in "amicorcarddav/accounts.conf" of the
    writable generic data location, and their passwords.

    The accounts file never holds a password. A password comes from the application
    through setPassword(), for the life of the process, or from the desktop's secret
    store where one is running; an account with neither reports that it needs a password
    when it is synced, and shows its cached contacts all the same.

    \code
    auto *discovery = new Amicor::CardDavDiscoveryJob(QUrl("https://dav.example.org"), user, password);
    connect(discovery, &VxJob::result, this, [=](VxJob *) {
        Amicor::CardDavAccount account = discovery->account();
        if (Amicor::CardDavAccounts::addAccount(account))
            Amicor::CardDavAccounts::setPassword(account.id(), password, Amicor::CardDavAccounts::RememberInSecretStore);
    });
    discovery->start();
    \endcode

    All functions are for the GUI thread.
*/
namespace Amicor::CardDavAccounts
{
//! Where a password given to setPassword() is kept.
enum PasswordKeeping {
    ForThisProcess,        //!< in memory only
    RememberInSecretStore, //!< also in the desktop's secret store, where one is running
};

/*!
    Bounds on what a server may send and how long it may take, for every account of the
    process. Answers are read as they arrive and cut off at the bound, so that no server
    can make the process hold more.
*/
struct Limits {
    //! A card larger than this is skipped, with a warning naming it; the rest of its book syncs.
    qint64 cardBytes = 4 * 1024 * 1024;
    //! An answer larger than this is cut off and its request fails.
    qint64 answerBytes = 64 * 1024 * 1024;
    //! A request without its whole answer after this long fails, however steadily the server trickles.
    int requestSeconds = 120;
    //! An address book's sync not over after this long fails; the next one starts on schedule.
    int syncSeconds = 15 * 60;
};

//! The bounds in force.
AMICORCARDDAVACCOUNTS_EXPORT Limits limits();
//! Sets the bounds for the requests that start from now on.
AMICORCARDDAVACCOUNTS_EXPORT void setLimits(const Limits &limits);

//! Every configured account, in the order they were added.
AMICORCARDDAVACCOUNTS_EXPORT QList<CardDavAccount> accounts();
//! The account \a id; an invalid one when there is none.
AMICORCARDDAVACCOUNTS_EXPORT CardDavAccount account(const QString &id);
/*!
    Saves \a account, replacing one with the same id; false when it is invalid, when
    another account syncs one of its address books already (see accountOfAddressBook()),
    or when the file can't be written.
*/
[[nodiscard]] AMICORCARDDAVACCOUNTS_EXPORT bool addAccount(const CardDavAccount &account);
/*!
    Removes the account \a id with its cached cards and stored password; false when there
    is none, when the secret store could not drop the password (the account then stays,
    so that removing it again can finish the job), or when the accounts file can't be
    written. \a errorString, when given, then says why in one line.
*/
[[nodiscard]] AMICORCARDDAVACCOUNTS_EXPORT bool removeAccount(const QString &id, QString *errorString = nullptr);
/*!
    The id of the account that syncs \a addressBook, however its URL is spelt (a
    trailing slash, percent-encoding, the default port); empty when none does.
*/
AMICORCARDDAVACCOUNTS_EXPORT QString accountOfAddressBook(const QUrl &addressBook, const QString &exceptAccount = QString());

//! Gives the password of the account \a id.
AMICORCARDDAVACCOUNTS_EXPORT void setPassword(const QString &id, const QString &password,
                                              PasswordKeeping keeping = ForThisProcess);
//! True when a password for the account \a id was given in this process.
AMICORCARDDAVACCOUNTS_EXPORT bool hasPassword(const QString &id);
//! True when a secret store is running, so that RememberInSecretStore keeps passwords between runs.
AMICORCARDDAVACCOUNTS_EXPORT bool isSecretStoreAvailable();

//! The accounts file.
AMICORCARDDAVACCOUNTS_EXPORT QString settingsPath();
} // namespace Amicor::CardDavAccounts
