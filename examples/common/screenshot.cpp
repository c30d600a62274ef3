// SPDX-License-Identifier: LGPL-2.1-or-later
#include "screenshot.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtGui/QImage>

#include <vxprocessexit.h>

#include <cstdio>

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
    // Nothing was changed: what the app holds is left to the system.
    VxProcessExit::exitNowUnlessLeakChecked(code);
    QCoreApplication::exit(code);
}
}
