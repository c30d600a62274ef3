// SPDX-License-Identifier: LGPL-2.1-or-later
// Merges until it is killed: merge i, counting from <first>, joins "crash:/i/a",
// "crash:/i/b" and "crash:/i/c", and every merge the store returned is written to stdout
// as "<i> <person URI>".
//
//   personmanager_crasher <database file> <first>

#include <personmanager.h>

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 3)
        return 2;
    PersonManager store(app.arguments().at(1));
    for (int i = app.arguments().at(2).toInt();; ++i) {
        const QString prefix = QStringLiteral("crash:/%1/").arg(i);
        const QString personUri =
            store.mergeContacts({prefix + QLatin1Char('a'), prefix + QLatin1Char('b'), prefix + QLatin1Char('c')});
        if (personUri.isEmpty())
            return 1;
        std::printf("%d %s\n", i, qPrintable(personUri));
        std::fflush(stdout);
    }
}
