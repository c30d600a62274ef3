// SPDX-License-Identifier: LGPL-2.1-or-later
// Times a PersonsModel from its construction to modelInitialized, with the vCard plug-in
// found by discovery and the folder a generated tree, against two baselines taken in the
// same process on the same tree: reading every file whole (the floor) and parsing every
// card with evolution-data-server's parser (the peer, parse alone, from memory). The page
// cache is warmed before either is measured, and the rounds interleave the three, so that
// a drift of the machine touches all of them alike. The first round is a warm-up.

#include <benchsupport.h>
#include <cardgenerator.h>
#include <datahome.h>

#include <personsmodel.h>

#ifdef AMICOR_BENCH_HAVE_EDS
#include "edspeer.h"
#endif

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QTextStream>

#include <memory>

using namespace AmicorBench;

namespace
{

struct LoadTimes {
    QList<double> load;
    QList<double> floor;
    QList<double> peer;
    int rows = -1;
};

// One model from construction to modelInitialized; its destruction is not timed.
double timeLoad(int *rows)
{
    QElapsedTimer timer;
    timer.start();
    auto model = std::make_unique<Amicor::PersonsModel>();
    if (!model->isInitialized() && !waitFor(model.get(), &Amicor::PersonsModel::modelInitialized, 600000))
        qWarning("the persons model did not report modelInitialized");
    const double elapsed = msecsSince(timer);
    *rows = model->rowCount();
    return elapsed;
}

LoadTimes measure(const QString &cards, int runs)
{
    // Reading everything once fills the page cache for all three.
    const QList<QByteArray> contents = loadTree(cards);
    LoadTimes times;
    for (int round = 0; round <= runs; ++round) {
        QElapsedTimer timer;
        timer.start();
        int files = 0;
        readTree(cards, &files);
        const double floor = msecsSince(timer);

        double peer = 0;
#ifdef AMICOR_BENCH_HAVE_EDS
        timer.restart();
        parseWithEds(contents);
        peer = msecsSince(timer);
#endif

        int rows = 0;
        const double load = timeLoad(&rows);
        if (rows != files)
            qWarning("the model has %d rows for %d card files", rows, files);
        times.rows = rows;
        if (round == 0)
            continue;
        times.floor.append(floor);
        times.peer.append(peer);
        times.load.append(load);
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    prepareEnvironment();
    // Before the application object, which reads the runtime folder.
    DataHome home;
    if (!home.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments(), {1000, 10000, 50000});
    QTextStream err(stderr);

    struct Tree {
        CardGenerator::Version version;
        int size;
        QString scenario;
    };
    QList<Tree> trees;
    for (const int size : options.sizes)
        trees.append({CardGenerator::Version::V30, size, QStringLiteral("load (vCard 3.0)")});
    // The 2.1 and 4.0 paths of the parser, at the middle size only.
    if (options.sizes.contains(10000))
        trees.append({CardGenerator::Version::Mixed, 10000, QStringLiteral("load (mixed 2.1/3.0/4.0)")});

    QHash<int, double> loadOf;
    for (const Tree &tree : std::as_const(trees)) {
        CardGenerator::Options generatorOptions;
        generatorOptions.count = tree.size;
        generatorOptions.version = tree.version;
        CardGenerator::Summary summary;
        const QString root = CardGenerator(generatorOptions).cachedTree(options.cacheFolder, &summary);
        if (root.isEmpty() || !home.useCards(root))
            return 1;

        const LoadTimes times = measure(home.cardsPath(), options.runs);
        const double load = median(times.load);
        const double floor = median(times.floor);
        const bool targeted = tree.size >= 10000;
        err << tree.scenario << " N=" << tree.size << ": " << times.rows << " rows, " << summary.bytes / 1024
            << " KiB of cards; load " << load << " ms, floor " << floor << " ms";
#ifdef AMICOR_BENCH_HAVE_EDS
        err << ", peer " << median(times.peer) << " ms";
#endif
        err << Qt::endl;

        Result result;
        result.scenario = tree.scenario;
        result.n = tree.size;
        result.value = load;
        result.unit = QStringLiteral("ms");
        result.baseline = QStringLiteral("floor: read files");
        result.baselineValue = floor;
        result.target = targeted ? QStringLiteral("<= 2x floor") : QString();
        result.met = load <= 2 * floor;
        result.informative = !targeted || tree.version != CardGenerator::Version::V30;
        report(result);
#ifdef AMICOR_BENCH_HAVE_EDS
        const double peer = median(times.peer);
        result.baseline = QStringLiteral("peer: EDS parse");
        result.baselineValue = peer;
        result.target = targeted ? QStringLiteral("< 1x peer") : QString();
        result.met = load < peer;
        report(result);
#endif
        if (tree.version == CardGenerator::Version::V30)
            loadOf.insert(tree.size, load);
    }

    if (loadOf.contains(10000) && loadOf.contains(50000)) {
        Result growth;
        growth.scenario = QStringLiteral("load growth 10,000 -> 50,000");
        growth.n = 50000;
        growth.value = loadOf.value(50000);
        growth.unit = QStringLiteral("ms");
        growth.baseline = QStringLiteral("load at 10,000");
        growth.baselineValue = loadOf.value(10000);
        growth.target = QStringLiteral("<= 5.5x");
        growth.met = growth.value <= 5.5 * growth.baselineValue;
        report(growth);
    }
    return 0;
}
