// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

//! The address-book commands: listing, showing, merging, adding, deleting, exporting, watching.
CommandFamily peopleCommands();
