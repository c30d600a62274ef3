// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

//! Listings of one field of the cards: birthdays and postal addresses.
CommandFamily fieldCommands();
