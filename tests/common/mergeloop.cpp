// SPDX-License-Identifier: LGPL-2.1-or-later
// Merges in rounds until it is killed, for the tests that kill a store in the middle of
// merging. Each round runs the steps of one script; a step merges contacts of the round
// ("<prefix><round>/<name>") and the persons of earlier steps of the round ("@<step>").
//
//   triples: step 1: merge crash:/r/a crash:/r/b crash:/r/c   -> P
//   rounds:  step 1: merge loop:/r/a1 loop:/r/a2              -> P
//            step 2: merge loop:/r/b1 loop:/r/b2 loop:/r/b3   -> Q
//            step 3: merge P Q loop:/r/c1                      -> P
//
// "rounds" holds both kinds of merge: new rows only, and rows of a person moved into
// another one. Each person URI the store returned is printed as "<round> <step> <uri>"
// and flushed before the next merge starts. With ROUNDS it stops after that many rounds;
// a merge the store refuses ends it with the store's error on standard error and exit
// code 1.
//
//   mergeloop triples|rounds DATABASE FIRST_ROUND [ROUNDS]

#include <personmanager.h>

#include <QtCore/QCoreApplication>

#include <cstdio>

namespace
{
struct Script {
    const char *name;
    const char *prefix;
    QList<QStringList> steps;
};

const Script *scriptNamed(const QString &name)
{
    static const Script scripts[] = {
        {"triples", "crash:/", {{"a", "b", "c"}}},
        {"rounds", "loop:/", {{"a1", "a2"}, {"b1", "b2", "b3"}, {"@1", "@2", "c1"}}},
    };
    for (const Script &script : scripts) {
        if (name == QLatin1String(script.name))
            return &script;
    }
    return nullptr;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const Script *script = scriptNamed(args.value(1));
    bool ok = false;
    const int firstRound = args.value(3).toInt(&ok);
    bool roundsOk = true;
    // Bounded, in case nobody kills it.
    const int rounds = args.size() > 4 ? args.at(4).toInt(&roundsOk) : 100000;
    if (!script || args.size() < 4 || args.size() > 5 || !ok || !roundsOk) {
        std::fprintf(stderr, "usage: mergeloop triples|rounds DATABASE FIRST_ROUND [ROUNDS]\n");
        return 2;
    }

    PersonManager store(args.at(2));
    for (int round = firstRound; round < firstRound + rounds; ++round) {
        const QString prefix = QLatin1String(script->prefix) + QString::number(round) + QLatin1Char('/');
        QStringList persons;
        for (qsizetype step = 0; step < script->steps.size(); ++step) {
            QStringList uris;
            for (const QString &name : script->steps.at(step))
                uris.append(name.startsWith(u'@') ? persons.value(name.mid(1).toInt() - 1) : prefix + name);
            const QString person = store.mergeContacts(uris);
            if (person.isEmpty()) {
                std::fprintf(stderr, "round %d: %s\n", round, qPrintable(store.errorString()));
                return 1;
            }
            persons.append(person);
            // A parent that went away ends the loop instead of leaving it to run on.
            if (std::printf("%d %d %s\n", round, int(step + 1), qPrintable(person)) <= 0 || std::fflush(stdout) != 0)
                return 1;
        }
    }
    return 0;
}
