// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxcorelogging_p.h"

// Defines the core library's logging categories, with debug output off until a logging rule
// enables it.
Q_LOGGING_CATEGORY(lcVxPlugins, "vx.plugins", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVxDirWatch, "vx.dirwatch", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVxI18n, "vx.i18n", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVxFileUtils, "vx.fileutils", QtInfoMsg)
