// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxprocessexit.h"

#include <QtCore/QThreadPool>

#include <cstdio>
#include <unistd.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace VxProcessExit
{
bool leakCheckerWatches()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(RUNNING_ON_VALGRIND)
    // Asked at run time: zero outside Valgrind, so one binary serves both cases.
    return RUNNING_ON_VALGRIND;
#else
    return false;
#endif
}

void exitNowUnlessLeakChecked(int code)
{
    if (leakCheckerWatches())
        return;
    // _exit() flushes no stdio buffers and runs no static destructors, so buffered output has to
    // be written before it.
    std::fflush(nullptr);
    QThreadPool::globalInstance()->waitForDone();
    ::_exit(code);
}
}
