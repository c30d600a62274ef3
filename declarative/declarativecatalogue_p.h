// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the QML
// plug-in's implementation and may change from version to version without notice.

//! Loads the module's catalogue for the system locale, once per process (see the .cpp).
void installDeclarativeCatalogue();
