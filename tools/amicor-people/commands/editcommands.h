// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

//! The commands that change the cards: add and delete.
CommandFamily editCommands();
