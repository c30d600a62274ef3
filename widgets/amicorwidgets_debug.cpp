// SPDX-License-Identifier: LGPL-2.1-or-later
#include "amicorwidgets_debug_p.h"

// Defines one logging category whose default threshold lets info messages and above through.
Q_LOGGING_CATEGORY(lcPeopleWidgets, "vt.people.widgets", QtInfoMsg)
