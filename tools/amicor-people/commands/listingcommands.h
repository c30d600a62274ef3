// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

//! The reading commands: list, contacts, show, duplicates, email, phone and sources.
CommandFamily listingCommands();
