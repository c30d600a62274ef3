// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"

//! The export command: the cards of the persons as one vCard stream.
CommandFamily exportCommand();
