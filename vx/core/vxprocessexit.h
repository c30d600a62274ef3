// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcore_export.h"

/*!
    Ending a process whose work is done without its teardown: freeing a large address
    book object by object is only time for the user to wait for.
*/
namespace VxProcessExit
{
//! Whether a leak checker (AddressSanitizer, Valgrind) looks at the end of the process.
VXCORE_EXPORT bool leakCheckerWatches();

/*!
    Ends the process with \a code at once, after flushing the output and waiting for the
    global thread pool's work (the sources write their indexes there in the background).
    Returns only when a leak checker watches: it must be given the teardown, and the
    caller ends as usual.
*/
VXCORE_EXPORT void exitNowUnlessLeakChecked(int code);
}
