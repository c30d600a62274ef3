// SPDX-License-Identifier: LGPL-2.1-or-later
// Changes the merges of a file as another program sharing it would, and exits:
//
//   personmanager_writer DATABASE merge ID ID...   prints the person URI
//   personmanager_writer DATABASE unmerge ID
//   personmanager_writer DATABASE apart ID ID...     marks the first apart from the others
//   personmanager_writer DATABASE unapart ID ID...   takes those marks away
//   personmanager_writer DATABASE hold MS            holds the write lock for MS milliseconds,
//                                                    printing "held" once it has it
//
// A change the store refuses ends it with exit code 1 and the store's error on standard error.

#include <apartstore.h>
#include <personmanager.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(2);
    const bool marks = command == QLatin1String("apart") || command == QLatin1String("unapart");
    if (command == QLatin1String("hold") && args.size() == 4) {
        // As another program that writes for a long time: the lock, a pause, the commit.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(args.at(1));
        QSqlQuery query(db);
        if (!db.open() || !query.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        QThread::msleep(args.at(3).toULong());
        return query.exec(QStringLiteral("COMMIT")) ? 0 : 1;
    }
    if (args.size() < 4 || (command != QLatin1String("merge") && command != QLatin1String("unmerge") && !marks)) {
        std::fprintf(stderr, "usage: personmanager_writer DATABASE merge ID ID... | unmerge ID | apart ID ID... | unapart ID ID... | hold MS\n");
        return 2;
    }
    if (marks) {
        Amicor::ApartStore store(args.at(1));
        const bool stored = command == QLatin1String("apart") ? store.markApart(args.at(3), args.mid(4)) : store.unmarkApart(args.at(3), args.mid(4));
        return stored ? 0 : 1;
    }
    PersonManager store(args.at(1));
    const bool stored = command == QLatin1String("merge") ? !store.mergeContacts(args.mid(3)).isEmpty()
                                                          : store.unmergeContact(args.at(3));
    if (!stored)
        std::fprintf(stderr, "%s\n", qPrintable(store.errorString()));
    return stored ? 0 : 1;
}
