// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

/*!
    The "account" commands of amicor-people: CardDAV accounts added (with discovery from
    the server's URL), listed, removed and synced. A password is read from standard input,
    asked without echo on a terminal, or printed by the account's password command; it is
    never an argument.
*/
CommandFamily accountCommands();

namespace Amicor
{
class CardDavEditJob;
}

//! What the editing commands use to write to CardDAV books.
namespace CardDavCommands
{
//! The option of "add" that names the address book (see AddressBook::named()).
extern const QString book;

//! True when \a uri names a card of a CardDAV account.
bool isCardDavUri(const QString &uri);
//! The account of the CardDAV card \a uri.
QString accountOf(const QString &uri);

//! How an edit of a CardDAV card ended.
struct Outcome {
    QString failure; //!< for the user; empty on success
    int error = 0; //!< 0 or an Amicor::CardDavEditJob::Error
    QString uri; //!< the card's URI (for a new card, where it was stored)
    QString copyUri; //!< where the user's version was kept after a conflict
};
/*!
    Runs \a job for the account \a accountId to its end, after asking on standard input
    for the password when nothing else gives it (a password given here, the account's
    password command, a secret store).
*/
Outcome run(Amicor::CardDavEditJob *job, const QString &accountId);
/*!
    Syncs the known books of the account \a accountId and waits for the end, asking for the
    password as run() does; the failures, one line each.
*/
QStringList sync(const QString &accountId);
}
