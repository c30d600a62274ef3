// SPDX-License-Identifier: LGPL-2.1-or-later
// One of several programs that change the merges and marks of one file at the same time,
// for the contention test, or by hand for longer runs:
//
//   storewriter DATABASE WRITER SECONDS
//
// Writes without pause for SECONDS: merges of new contacts, merges that take up an
// earlier person, marks and unmarks, unmerges, and now and then a read of all merges, with
// the event loop running in between as in an application. Its contacts are
// "w<WRITER>:/<n>/...", so that writers never touch each other's rows. At the end it prints
//
//   <WRITER> <operations> <refused> <p50 ms> <p99 ms> <max ms>
//
// and the reason of each refusal on standard error; the exit code is 1 after a refusal.

#include <apartstore.h>
#include <personmanager.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool writerOk = false;
    bool secondsOk = false;
    const int writer = args.value(2).toInt(&writerOk);
    const int seconds = args.value(3).toInt(&secondsOk);
    if (args.size() != 4 || !writerOk || !secondsOk) {
        std::fprintf(stderr, "usage: storewriter DATABASE WRITER SECONDS\n");
        return 2;
    }

    PersonManager merges(args.at(1));
    Amicor::ApartStore marks(args.at(1));
    const QString prefix = QStringLiteral("w%1:/").arg(writer);
    const auto contact = [&](int n, const char *name) -> QString { return prefix + QString::number(n) + QLatin1Char('/') + QLatin1String(name); };

    QList<qint64> waits; // in microseconds, one per operation
    int refused = 0;
    QElapsedTimer timer;
    // Ends the operation timed since timer.start(); \a why is asked only after a refusal.
    const auto done = [&](bool stored, const char *what, const QString &why) {
        waits.append(timer.nsecsElapsed() / 1000);
        if (!stored) {
            ++refused;
            std::fprintf(stderr, "writer %d: %s refused: %s\n", writer, what, qPrintable(why));
        }
    };

    QElapsedTimer running;
    running.start();
    for (int n = 0; running.elapsed() < qint64(seconds) * 1000; ++n) {
        timer.start();
        done(!merges.mergeContacts({contact(n, "a"), contact(n, "b")}).isEmpty(), "merge", merges.errorString());
        if (n > 0) {
            // A contact of the previous round stands for its person.
            timer.start();
            done(!merges.mergeGroups({{contact(n - 1, "a"), contact(n, "c")}}).isEmpty(), "merge of groups", merges.errorString());
            timer.start();
            done(marks.markApart(contact(n, "a"), {contact(n - 1, "b")}), "mark", marks.errorString());
        }
        if (n > 1) {
            timer.start();
            done(marks.unmarkApart(contact(n - 1, "a"), {contact(n - 2, "b")}), "unmark", marks.errorString());
            timer.start();
            done(merges.unmergeContact(contact(n - 2, "c")), "unmerge", merges.errorString());
        }
        if (n % 10 == 0) {
            timer.start();
            const bool read = !merges.allPersons().isEmpty() || merges.error() == PersonManager::NoError;
            done(read, "read", merges.errorString());
        }
        QCoreApplication::processEvents();
    }

    std::sort(waits.begin(), waits.end());
    const auto percentile = [&](int p) { return waits.isEmpty() ? 0.0 : waits.at((waits.size() - 1) * p / 100) / 1000.0; };
    std::printf("%d %lld %d %.1f %.1f %.1f\n", writer, qlonglong(waits.size()), refused, percentile(50), percentile(99), percentile(100));
    return refused == 0 ? 0 : 1;
}
