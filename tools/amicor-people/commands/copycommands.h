// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

/*!
    The commands that take cards from one address book to another: copy and move, between
    the vCard folder and CardDAV books, or between two CardDAV books. A card keeps its bytes
    where the target takes them, and gets a new UID only where the target holds its UID
    already. A copy joins the person of its original; a moved card keeps its merges and
    marks, and its original is deleted only once the target took the card.
*/
CommandFamily copyCommands();
