// SPDX-License-Identifier: LGPL-2.1-or-later
// Ends the process while the plug-in manager's table still holds a hand-made source and
// the sources discovered in <plug-in root>; each source reports its deletion on stdout.
//
//   pluginmanager_exithelper <plug-in root> return|exit-in-loop|leak-application

#include "testsource.h"

#include <personpluginmanager.h>

#include <QtCore/QTimer>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QByteArray how = argv[2];
    auto *app = new QCoreApplication(argc, argv);
    QCoreApplication::setLibraryPaths({QString::fromLocal8Bit(argv[1])});

    Amicor::PersonPluginManager::addDataSource(QStringLiteral("hand-made"),
                                               new TestSource(QStringLiteral("hand-made"), QStringLiteral("hand-made"), nullptr));
    std::printf("sources %d\n", int(Amicor::PersonPluginManager::dataSourcePlugins().size()));
    std::fflush(stdout);

    if (how == "exit-in-loop") {
        // Static destruction runs inside the event loop, with the application alive.
        QTimer::singleShot(0, [] { std::exit(0); });
        return app->exec();
    }
    if (how == "return")
        delete app; // the usual end: the application goes before the statics do
    return 0;
}
