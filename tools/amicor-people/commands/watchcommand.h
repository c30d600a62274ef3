// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

//! The watch command: every change of the persons, this program's and others', until interrupted.
CommandFamily watchCommand();
