// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVxContacts)
