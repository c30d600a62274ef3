// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

#include <QtCore/QStringList>

/*!
    The "account" commands of amicor-people: CardDAV accounts added (with discovery
    from the server's URL), listed, removed and synced. A password is read from standard
    input, or asked without echo on a terminal; it is never an argument.
*/
namespace AccountCommands
{
//! The help lines of the commands, for the tool's description.
QString help();
//! Runs "account \a args"; the exit code (0 success, 1 failure, 2 usage error).
int run(const QStringList &args, bool json);
}

//! The "account" row of the command table.
CommandFamily accountCommands();
