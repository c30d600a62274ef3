// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

//! The commands that write a card's fields: new, edit and add-email.
CommandFamily cardCommands();
