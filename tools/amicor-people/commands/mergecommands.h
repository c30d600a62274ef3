// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

//! The commands that merge and unmerge persons: merge (also of every group of duplicates) and unmerge.
CommandFamily mergeCommands();
