// SPDX-License-Identifier: LGPL-2.1-or-later
// Merges in rounds until it is killed. Round r makes two persons and then merges them
// with a third contact, so that a round holds both kinds of merge: new rows only, and
// rows of a person moved into another one.
//
//   step 1: merge r/a1 r/a2              -> P
//   step 2: merge r/b1 r/b2 r/b3         -> Q
//   step 3: merge P Q r/c1               -> P
//
// Each person URI the store returned is printed as "<round> <step> <uri>" and flushed
// before the next merge starts. With ROUNDS it stops after that many rounds; a merge the
// store refuses ends it with the store's error on standard error and exit code 1.
//
//   faults_mergeloop DATABASE FIRST_ROUND [ROUNDS]

#include <personmanager.h>

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int firstRound = args.value(2).toInt(&ok);
    bool roundsOk = true;
    // Bounded, in case nobody kills it.
    const int rounds = args.size() > 3 ? args.at(3).toInt(&roundsOk) : 100000;
    if (args.size() < 3 || args.size() > 4 || !ok || !roundsOk) {
        std::fprintf(stderr, "usage: faults_mergeloop DATABASE FIRST_ROUND [ROUNDS]\n");
        return 2;
    }

    PersonManager store(args.at(1));
    const auto report = [](int round, int step, const QString &personUri) {
        // A parent that went away ends the loop instead of leaving it to run on.
        return std::printf("%d %d %s\n", round, step, qPrintable(personUri)) > 0 && std::fflush(stdout) == 0;
    };

    const auto refused = [&store](int round) {
        std::fprintf(stderr, "round %d: %s\n", round, qPrintable(store.errorString()));
        return 1;
    };
    for (int round = firstRound; round < firstRound + rounds; ++round) {
        const QString prefix = QStringLiteral("loop:/%1/").arg(round);
        const QString p = store.mergeContacts({prefix + QLatin1String("a1"), prefix + QLatin1String("a2")});
        if (p.isEmpty())
            return refused(round);
        if (!report(round, 1, p))
            return 1;
        const QString q = store.mergeContacts(
            {prefix + QLatin1String("b1"), prefix + QLatin1String("b2"), prefix + QLatin1String("b3")});
        if (q.isEmpty())
            return refused(round);
        if (!report(round, 2, q))
            return 1;
        const QString joined = store.mergeContacts({p, q, prefix + QLatin1String("c1")});
        if (joined.isEmpty())
            return refused(round);
        if (!report(round, 3, joined))
            return 1;
    }
    return 0;
}
