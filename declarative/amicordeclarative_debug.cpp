// SPDX-License-Identifier: LGPL-2.1-or-later
#include "amicordeclarative_debug_p.h"

// Defines the logging category of the QML module; with QtInfoMsg as threshold, its debug messages
// stay silent until logging rules enable them.
Q_LOGGING_CATEGORY(lcPeopleDeclarative, "vt.people.declarative", QtInfoMsg)
