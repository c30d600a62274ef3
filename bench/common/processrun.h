// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

namespace AmicorBench
{

//! What a finished child process cost: its wall time and its peak resident memory.
struct ProcessCost {
    bool ok = false;
    double msecs = 0;
    qint64 peakKiB = 0;
    //! Its standard output, when asked for; otherwise it went to /dev/null.
    QByteArray output;
};

/*!
    Runs \a program with \a arguments to its end and measures it from the fork to the
    reaping (wait4() gives the child's own peak memory, which QProcess can't). Standard
    error is the caller's. False in ok when it can't start or exits other than with 0.
*/
ProcessCost runProcess(const QString &program, const QStringList &arguments, bool keepOutput = false);

} // namespace AmicorBench
