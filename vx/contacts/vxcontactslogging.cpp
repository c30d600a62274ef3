// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxcontactslogging_p.h"

// Defines the contacts library's logging category, with debug messages off by default.
Q_LOGGING_CATEGORY(lcVxContacts, "vx.contacts", QtInfoMsg)
