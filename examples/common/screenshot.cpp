// SPDX-License-Identifier: LGPL-2.1-or-later
#include "screenshot.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>

#include <cstdio>
#include <unistd.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace Screenshot
{
void saveAndQuit(const QImage &picture, const QString &file, const char *program)
{
    // For PNG the fastest compression: a window's flat colours pack well with it.
    constexpr int quality = 80;
    const bool saved = !picture.isNull() && picture.save(file, nullptr, quality);
    if (!saved)
        std::fprintf(stderr, "%s: cannot write \"%s\"\n", program, QFile::encodeName(file).constData());
    const int code = saved ? 0 : 1;
    // Nothing was changed: freeing a large address book contact by contact would only be
    // time to wait for. A leak checker looks at the end, so it is given the teardown.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool leakChecked = true;
#elif defined(RUNNING_ON_VALGRIND)
    const bool leakChecked = RUNNING_ON_VALGRIND;
#else
    constexpr bool leakChecked = false;
#endif
    if (!leakChecked) {
        std::fflush(nullptr);
        QThreadPool::globalInstance()->waitForDone(); // the sources' writes in the background
        ::_exit(code);
    }
    QCoreApplication::exit(code);
}
}
