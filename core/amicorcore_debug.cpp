// SPDX-License-Identifier: LGPL-2.1-or-later
#include "amicorcore_debug_p.h"

// Debug messages stay off unless a logging rule enables them; info, warnings and critical messages
// are on by default.
Q_LOGGING_CATEGORY(lcPeopleCore, "vt.people.core", QtInfoMsg)
