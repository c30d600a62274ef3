// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "benchsupport.h"
#include "datahome.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

namespace AmicorBench
{

/*!
    The shared start of every benchmark program: the environment set, a sandboxed data
    home made before the application object (which reads the runtime folder), the
    application of type \a Application, and the options read with \a defaultSizes. Runs
    \a body(home, options, err) and returns its exit code; 1 when the data home can't be made.
*/
template<typename Application = QCoreApplication, typename Body>
int runBenchmark(int argc, char **argv, const QList<int> &defaultSizes, Body body)
{
    prepareEnvironment();
    DataHome home;
    if (!home.isValid())
        return 1;
    Application app(argc, argv);
    const Options options = parseOptions(app.arguments(), defaultSizes);
    QTextStream err(stderr);
    return body(home, options, err);
}

} // namespace AmicorBench
