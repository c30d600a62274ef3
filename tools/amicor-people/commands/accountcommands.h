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

class QUrl;
namespace Amicor
{
class CardDavEditJob;
}

//! What the editing commands use to write to CardDAV books.
namespace CardDavCommands
{
//! The option of "add" that names the address book: its URL, or the path of one of the accounts' books.
extern const QString book;

//! True when \a uri names a card of a CardDAV account.
bool isCardDavUri(const QString &uri);
//! The address book \a book names (see CardDavCommands::book); empty, with the reason in \a error, when none.
QUrl addressBookNamed(const QString &book, QString *error);
/*!
    Runs \a job for the account \a accountId (empty: the account of the job's book or card)
    to its end, after asking on standard input for the password when nothing else gives it
    (a password given here, the account's password command, a secret store). The failure
    for the user, empty on success.
*/
QString run(Amicor::CardDavEditJob *job, const QString &accountId);
}
