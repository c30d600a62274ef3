// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxCore API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include <QtCore/QLoggingCategory>

// The library's logging categories, each with info as the lowest enabled level.
Q_DECLARE_LOGGING_CATEGORY(lcVxPlugins)   // "vx.plugins": plug-in discovery and loading
Q_DECLARE_LOGGING_CATEGORY(lcVxDirWatch)  // "vx.dirwatch": the directory watcher
Q_DECLARE_LOGGING_CATEGORY(lcVxI18n)      // "vx.i18n": the translation helpers
Q_DECLARE_LOGGING_CATEGORY(lcVxFileUtils) // "vx.fileutils": the file-name helpers
