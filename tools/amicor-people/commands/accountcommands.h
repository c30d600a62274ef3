// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

/*!
    The "account" commands of amicor-people: CardDAV accounts added (with discovery from
    the server's URL), listed, removed and synced. A password is read from standard input,
    or asked without echo on a terminal; it is never an argument.
*/
CommandFamily accountCommands();
