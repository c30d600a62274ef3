// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QLoggingCategory>

AMICORCARDDAVACCOUNTS_EXPORT Q_DECLARE_LOGGING_CATEGORY(lcCardDav)
