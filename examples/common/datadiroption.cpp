// SPDX-License-Identifier: LGPL-2.1-or-later
#include "datadiroption.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdio>

namespace DataDirOption
{
// Lets an example app swap the user's data folder for one named on the command line. apply() finds
// the value by the name that option() defines, so the app adds option() to its parser and parses
// the arguments before calling apply().
QCommandLineOption option()
{
    return QCommandLineOption(QStringLiteral("data-dir"),
                              QStringLiteral("Use <dir> instead of your own data folder (holds amicorvcard/ and amicor/persondb)."),
                              QStringLiteral("dir"));
}

bool apply(const QCommandLineParser &parser, const char *program)
{
    const QString name = option().names().constFirst();
    if (!parser.isSet(name))
        return true;
    const QString dir = parser.value(name);
    // An empty value is refused too; mkpath() succeeds for a folder that already exists.
    if (dir.isEmpty() || !QDir().mkpath(dir)) {
        std::fprintf(stderr, "%s: cannot use the data folder \"%s\"\n", program, qPrintable(dir));
        return false;
    }
    // Qt's standard paths read XDG_DATA_HOME whenever asked, so set it before anything asks.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(dir).absolutePath()));
    return true;
}
}
