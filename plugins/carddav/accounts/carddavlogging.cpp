// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavlogging_p.h"

// Defines the log category for CardDAV messages, with debug output off by default.
Q_LOGGING_CATEGORY(lcCardDav, "vt.people.carddav", QtInfoMsg)
