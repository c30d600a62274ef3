// SPDX-License-Identifier: LGPL-2.1-or-later
// Times a PersonsModel from its construction to modelInitialized, with the vCard plug-in
// found by discovery and the folder a generated tree, against baselines taken in the same
// process on the same tree: a plain POSIX walk and read of every file, on one thread and
// on as many threads as the load's worker pool (the floors), the same read through
// QDirIterator and QFile (shown for comparison), and evolution-data-server's parser (the peer) reading every file the same way and parsing it, reading FN
// and EMAIL: all a client of that library does to list the cards, with no model and no
// watching. The peer's parse from memory alone is shown too. The page cache is warmed
// before anything is measured, and every round measures everything on every tree in turn,
// so that a drift of the machine touches all figures alike. The first round is a warm-up.
// At 50,000 cards, "amicor-people list" is timed as a whole process against the load.
// AMICOR_BENCH_LOAD_ONLY=1 skips the baselines and the tool, for profiling the load.

#include <benchmain.h>
#include <benchsupport.h>
#include <cardgenerator.h>
#include <datahome.h>
#include <posixfloor.h>
#include <vcardscan.h>

#ifdef AMICOR_BENCH_HAVE_EDS
#include "edspeer.h"
#endif

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QTextStream>

using namespace AmicorBench;

namespace
{

// The threads of the load's worker pool: the floor on N threads reads with as many.
int loadThreads()
{
    return VCardScan::workerCount();
}

struct Tree {
    CardGenerator::Version version = CardGenerator::Version::V30;
    int size = 0;
    QString scenario;
    QString root;
    CardGenerator::Summary summary;
    QList<QByteArray> contents; //!< for the peer, which parses from memory
    QList<double> load;
    QList<double> floor;
    QList<double> floorThreads;
    QList<double> qtFloor;
    QList<double> peer;
    QList<double> peerParse;
    QList<double> tool;
};

// The tool's "list" on the same tree, as a whole process, its output going nowhere; -1
// when it fails.
double timeToolList(const QString &tool, const QString &dataPath)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool, {QStringLiteral("--data-dir"), dataPath, QStringLiteral("list")});
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("amicor-people list failed");
        return -1;
    }
    return msecsSince(timer);
}

void measureRound(Tree &tree, const QString &cards, bool loadOnly, bool keep)
{
    QElapsedTimer timer;
    int files = tree.size;
    const QByteArray cardsPath = cards.toLocal8Bit();
    timer.start();
    if (!loadOnly)
        files = int(posixReadTree(cardsPath.constData()).files);
    const double floor = msecsSince(timer);
    timer.restart();
    if (!loadOnly)
        posixReadTree(cardsPath.constData(), loadThreads());
    const double floorThreads = msecsSince(timer);
    timer.restart();
    if (!loadOnly)
        readTree(cards);
    const double qtFloor = msecsSince(timer);

    double peer = 0;
    double peerParse = 0;
#ifdef AMICOR_BENCH_HAVE_EDS
    if (!loadOnly) {
        timer.restart();
        forEachCardFile(cards, [](const QString &path) { parseWithEds(readWhole(path)); });
        peer = msecsSince(timer);
        timer.restart();
        parseWithEds(tree.contents);
        peerParse = msecsSince(timer);
    }
#endif

    int rows = 0;
    const double load = timePersonsModelLoad(&rows);
    if (rows != files)
        qWarning("the model has %d rows for %d card files", rows, files);
    if (!keep)
        return;
    tree.floor.append(floor);
    tree.floorThreads.append(floorThreads);
    tree.qtFloor.append(qtFloor);
    tree.peer.append(peer);
    tree.peerParse.append(peerParse);
    tree.load.append(load);
}
} // namespace

int run(DataHome &home, const Options &options, QTextStream &err)
{
    const bool loadOnly = qEnvironmentVariableIsSet("AMICOR_BENCH_LOAD_ONLY");

    QList<Tree> trees;
    const auto addTree = [&trees](CardGenerator::Version version, int size, const QString &scenario) {
        Tree tree;
        tree.version = version;
        tree.size = size;
        tree.scenario = scenario;
        trees.append(tree);
    };
    for (const int size : options.sizes)
        addTree(CardGenerator::Version::V30, size, QStringLiteral("load (vCard 3.0)"));
    // The 2.1 and 4.0 paths of the parser, at the middle size only.
    if (options.sizes.contains(10000))
        addTree(CardGenerator::Version::Mixed, 10000, QStringLiteral("load (mixed 2.1/3.0/4.0)"));

    for (Tree &tree : trees) {
        CardGenerator::Options generatorOptions;
        generatorOptions.count = tree.size;
        generatorOptions.version = tree.version;
        tree.root = CardGenerator(generatorOptions).cachedTree(options.cacheFolder, &tree.summary);
        if (tree.root.isEmpty())
            return 1;
        // Reading everything once also fills the page cache.
        tree.contents = loadTree(tree.root);
    }

    // The tool beside the benchmark, if it was built: timed at 50,000 cards only.
    const QString tool = QCoreApplication::applicationDirPath() + QLatin1String("/amicor-people");
    const bool haveTool = !loadOnly && QFileInfo(tool).isExecutable();
    for (int round = 0; round <= options.runs; ++round) {
        for (Tree &tree : trees) {
            if (!home.useCards(tree.root))
                return 1;
            measureRound(tree, home.cardsPath(), loadOnly, round > 0);
            if (haveTool && tree.size == 50000 && tree.version == CardGenerator::Version::V30) {
                const double list = timeToolList(tool, home.dataPath());
                if (round > 0 && list >= 0)
                    tree.tool.append(list);
            }
        }
    }

    // The load may use every core it has; with fewer than four the floor is out of reach.
    const int cores = availableCores();
    const double allowed = cores >= 4 ? 1.0 : 2.0;
    err << "cores available: " << cores << ", worker threads: " << loadThreads() << Qt::endl;
    QHash<int, double> loadOf;
    for (const Tree &tree : std::as_const(trees)) {
        const double load = median(tree.load);
        const double floor = median(tree.floor);
        const double floorThreads = median(tree.floorThreads);
        const double qtFloor = median(tree.qtFloor);
        const double peer = median(tree.peer);
        const double peerParse = median(tree.peerParse);
        const bool targeted = tree.size >= 10000;
        err << tree.scenario << " N=" << tree.size << ": " << tree.summary.bytes / 1024 << " KiB of cards; load "
            << load << " ms, POSIX floor " << floor << " ms (" << loadThreads() << " threads " << floorThreads
            << " ms), Qt read " << qtFloor << " ms, peer " << peer << " ms (its parse alone " << peerParse << " ms)"
            << Qt::endl;

        Result result;
        result.scenario = tree.scenario;
        result.n = tree.size;
        result.value = load;
        result.unit = QStringLiteral("ms");
        result.baseline = QStringLiteral("POSIX floor, 1 thread");
        result.baselineValue = floor;
        result.target = targeted ? QStringLiteral("<= %1x (%2 cores)").arg(allowed).arg(cores) : QString();
        result.met = load <= allowed * floor;
        result.informative = !targeted || tree.version != CardGenerator::Version::V30;
        report(result);
        result.baseline = QStringLiteral("POSIX floor, %1 threads").arg(loadThreads());
        result.baselineValue = floorThreads;
        result.target = QString();
        result.informative = true;
        report(result);
        result.baseline = QStringLiteral("QDirIterator+QFile read");
        result.baselineValue = qtFloor;
        report(result);
        result.informative = !targeted || tree.version != CardGenerator::Version::V30;
#ifdef AMICOR_BENCH_HAVE_EDS
        result.baseline = QStringLiteral("peer: EDS read+parse");
        result.baselineValue = peer;
        result.target = targeted ? QStringLiteral("< 1x peer") : QString();
        result.met = load < peer;
        report(result);
        result.baseline = QStringLiteral("EDS parse from memory");
        result.baselineValue = peerParse;
        result.target = QString();
        result.informative = true;
        report(result);
#endif
        if (!tree.tool.isEmpty()) {
            Result list;
            list.scenario = QStringLiteral("amicor-people list, whole process");
            list.n = tree.size;
            list.value = median(tree.tool);
            list.unit = QStringLiteral("ms");
            list.baseline = QStringLiteral("model load (same run)");
            list.baselineValue = load;
            list.target = QStringLiteral("<= 1.3x");
            list.met = list.value <= 1.3 * load;
            report(list);
        }
        if (tree.version == CardGenerator::Version::V30)
            loadOf.insert(tree.size, load);
    }

    const struct {
        int from;
        int to;
        double allowed;
    } growths[] = {{10000, 50000, 5.5}, {50000, 200000, 4.2}};
    for (const auto &step : growths) {
        if (!loadOf.contains(step.from) || !loadOf.contains(step.to))
            continue;
        Result growth;
        growth.scenario = QStringLiteral("load growth %L1 -> %L2").arg(step.from).arg(step.to);
        growth.n = step.to;
        growth.value = loadOf.value(step.to);
        growth.unit = QStringLiteral("ms");
        growth.baseline = QStringLiteral("load at %L1").arg(step.from);
        growth.baselineValue = loadOf.value(step.from);
        growth.target = QStringLiteral("<= %1x").arg(step.allowed);
        growth.met = growth.value <= step.allowed * growth.baselineValue;
        report(growth);
    }
    return 0;
}

int main(int argc, char **argv)
{
    return runBenchmark(argc, argv, {1000, 10000, 50000}, run);
}
