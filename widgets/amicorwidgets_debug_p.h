// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the widgets
// library's implementation and may change from version to version without notice.

#include <QtCore/QLoggingCategory>

// "vt.people.widgets": debug messages are off unless logging rules turn them on.
Q_DECLARE_LOGGING_CATEGORY(lcPeopleWidgets)
