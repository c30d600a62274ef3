// SPDX-License-Identifier: LGPL-2.1-or-later
// Whole processes, as a user starts them, on generated trees of realistic cards (5 % with
// a photo): the first load of a fresh process without the vCard folder's index (cold) and
// with it, the warm load (a second model in the same process), each against the plain
// POSIX walk-and-read on one thread and on as many threads as the load's worker pool (the
// floors, measured in the same run on the same tree, page cache warm); then the tool's
// commands and both people apps' first full window as whole processes (time and peak
// memory), against the whole process that only loads the model.

#include <benchmain.h>
#include <cardgenerator.h>
#include <posixfloor.h>
#include <processrun.h>
#include <vcardscan.h>

#include <xvfbserver.h>

#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace AmicorBench;

namespace
{
const QString childLoad = QStringLiteral("--child-load");

// The child: one load (or two, with "twice") of the inherited data home; prints
// "LOAD first warm rows" in milliseconds.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool twice = argc > 2 && qstrcmp(argv[2], "twice") == 0;
    int rows = 0;
    const double first = timePersonsModelLoad(&rows);
    double warm = 0;
    if (twice)
        warm = timePersonsModelLoad(&rows);
    std::printf("LOAD %.3f %.3f %d\n", first, warm, rows);
    std::fflush(stdout);
    // The index written in the background after a cold load is the next child's.
    QThreadPool::globalInstance()->waitForDone();
    std::_Exit(0); // freeing every contact would only be timed with the process
}

struct Figures {
    QList<double> floor;
    QList<double> floorThreads;
    QList<double> cold;
    QList<double> indexed;
    QList<double> warm;
    QList<double> loadProcess;
    QList<double> loadPeak;
};

struct Command {
    QString name;
    QStringList arguments;
    double allowed; //!< against the whole-process load; 0 for none
    double peakAllowed; //!< against list's peak memory; 0 for none
    QList<double> msecs;
    QList<double> peaks;
};

/*!
    Whether `--json list` streams: the peak memory it takes beyond `list`'s (which holds
    the book) at the largest size against that at the smallest. A document held whole, or
    anything kept per record, grows with the book; streamed, it stays the size of a record.
*/
void reportJsonGrowth(const QMap<int, double> &beyondListMiB)
{
    if (beyondListMiB.size() < 2)
        return;
    const int small = beyondListMiB.firstKey();
    const int large = beyondListMiB.lastKey();
    // Measured as the difference of two peaks: a few MiB either way is noise, not growth.
    constexpr double noiseMiB = 8;
    Result result;
    result.scenario = QStringLiteral("--json list, peak memory beyond list's");
    result.n = large;
    result.value = beyondListMiB.value(large);
    result.unit = QStringLiteral("MiB");
    result.baseline = QStringLiteral("the same at %1").arg(small);
    result.baselineValue = beyondListMiB.value(small);
    result.target = QStringLiteral("<= 1.5x or %1 MiB more").arg(noiseMiB);
    result.met = result.value <= std::max(1.5 * result.baselineValue, result.baselineValue + noiseMiB);
    report(result);
}

// The first e-mail address of card \a i, as a query term the tool must answer for one person.
QString emailOf(const CardGenerator &generator, int i)
{
    static const QRegularExpression email(QStringLiteral("^EMAIL[^:]*:(\\S+?)\\r?$"), QRegularExpression::MultilineOption);
    return email.match(QString::fromUtf8(generator.card(i))).captured(1);
}

// An app's first full window: the app started on the tree, quitting once it has drawn the
// loaded persons (its --screenshot), under the offscreen platform or, where Xvfb runs,
// on a real X server too.
struct AppWindow {
    QString program;
    Command command;
    QByteArray display; //!< the X display to show it on; empty for the offscreen platform
};

// The X server of the apps' rows; none where Xvfb can't start (the reason is printed once).
const QByteArray &xDisplay(QTextStream &err)
{
    static QProcess server;
    static const QByteArray display = [&err] {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        QString whyNot;
        if (!XvfbServer::startXvfb(&server, &whyNot)) {
            err << "no X server for the apps: " << whyNot << Qt::endl;
            return QByteArray();
        }
        // Only the apps' own rows go to it.
        qputenv("QT_QPA_PLATFORM", platform);
        const QByteArray started = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        return started;
    }();
    return display;
}

QList<AppWindow> appWindows(const QString &binDir, const DataHome &home, QTextStream &err)
{
    // No GPU under the offscreen platform: Qt Quick draws in software, as in the tests.
    // The picture is written uncompressed: encoding it is no part of showing the window.
    qputenv("QT_QUICK_BACKEND", "software");
    const QByteArray &display = xDisplay(err);
    QList<AppWindow> windows;
    for (const auto &[name, program] : {std::pair{"desktop app", "amicor-people-app"}, std::pair{"QML app", "amicor-people-qml"}}) {
        const QString path = binDir + QLatin1Char('/') + QLatin1String(program);
        if (!QFileInfo(path).isExecutable())
            continue;
        const QStringList arguments{QStringLiteral("--data-dir"), home.dataPath(), QStringLiteral("--screenshot"),
                                    home.dataPath() + QLatin1String("/window.bmp")};
        windows.append({path, {QLatin1String(name) + QLatin1String(", first full window"), arguments, 1.3, 0, {}, {}}, {}});
        if (!display.isEmpty())
            windows.append({path, {QLatin1String(name) + QLatin1String(", first full window under Xvfb"), arguments, 1.3, 0, {}, {}}, display});
    }
    return windows;
}

void measureWindow(AppWindow &window, bool keep)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!window.display.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", window.display);
    }
    const ProcessCost cost = runProcess(window.program, window.command.arguments);
    qputenv("QT_QPA_PLATFORM", platform);
    qunsetenv("DISPLAY");
    if (!cost.ok)
        qWarning("%s failed", qPrintable(window.command.name));
    else if (keep) {
        window.command.msecs.append(cost.msecs);
        window.command.peaks.append(double(cost.peakKiB));
    }
}

int run(DataHome &home, const Options &options, QTextStream &err)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString tool = binDir + QLatin1String("/amicor-people");
    const QString index = home.dataPath() + QLatin1String("/amicor/vcardindex");
    const int threads = VCardScan::workerCount();
    QHash<int, double> coldOf;
    QMap<int, double> jsonBeyondList;

    for (const int size : options.sizes) {
        CardGenerator::Options generatorOptions;
        generatorOptions.count = size;
        const CardGenerator generator(generatorOptions);
        CardGenerator::Summary summary;
        const QString tree = generator.cachedTree(options.cacheFolder, &summary);
        if (tree.isEmpty() || !home.useCards(tree))
            return 1;
        err << "tree N=" << size << ": " << double(summary.bytes) / size / 1024 << " KiB per card, "
            << summary.photos << " photos" << Qt::endl;
        readTree(tree); // the page cache

        const QByteArray cards = QFile::encodeName(home.cardsPath());
        const int probe = size / 3;
        QList<Command> commands{
            {QStringLiteral("list"), {QStringLiteral("list")}, 1.3, 0, {}, {}},
            {QStringLiteral("email TERM"), {QStringLiteral("email"), emailOf(generator, probe)}, 0, 0, {}, {}},
            {QStringLiteral("show PATH"), {QStringLiteral("show"), home.cardsPath() + QLatin1Char('/') + generator.relativePath(probe)}, 0, 0, {}, {}},
            {QStringLiteral("duplicates"), {QStringLiteral("duplicates")}, 1.5, 0, {}, {}},
            {QStringLiteral("duplicates --rules name,email,phone,fuzzy-name"),
             {QStringLiteral("duplicates"), QStringLiteral("--rules"), QStringLiteral("name,email,phone,fuzzy-name")}, 2.5, 0, {}, {}},
            {QStringLiteral("--json list"), {QStringLiteral("--json"), QStringLiteral("list")}, 3.0, 1.5, {}, {}},
            {QStringLiteral("export"), {QStringLiteral("export")}, 2.0, 0, {}, {}},
        };
        for (Command &command : commands)
            command.arguments = QStringList{QStringLiteral("--data-dir"), home.dataPath()} + command.arguments;
        QList<AppWindow> windows = appWindows(binDir, home, err);
        const bool haveTool = QFileInfo(tool).isExecutable();

        Figures figures;
        const auto loadChild = [&](bool twice, double *first, double *warm) {
            const ProcessCost cost = runProcess(self, {childLoad, twice ? QStringLiteral("twice") : QStringLiteral("once")}, true);
            const QList<QByteArray> fields = cost.output.trimmed().split(' ');
            if (!cost.ok || fields.size() != 4 || fields.at(0) != "LOAD") {
                qWarning("the loading process failed");
                return cost;
            }
            *first = fields.at(1).toDouble();
            *warm = fields.at(2).toDouble();
            if (fields.at(3).toInt() != size)
                qWarning("the model has %s rows for %d cards", fields.at(3).constData(), size);
            return cost;
        };
        const auto measure = [&](Command &command, const QString &program, bool keep) {
            const ProcessCost cost = runProcess(program, command.arguments);
            if (!cost.ok)
                qWarning("%s failed", qPrintable(command.name));
            else if (keep) {
                command.msecs.append(cost.msecs);
                command.peaks.append(double(cost.peakKiB));
            }
        };

        // The first round warms up and is not kept.
        for (int round = 0; round <= options.runs; ++round) {
            const bool keep = round > 0;
            QElapsedTimer timer;
            timer.start();
            posixReadTree(cards.constData());
            const double floor = msecsSince(timer);
            timer.restart();
            posixReadTree(cards.constData(), threads);
            const double floorThreads = msecsSince(timer);

            double cold = 0, indexed = 0, warm = 0, unused = 0;
            QFile::remove(index);
            loadChild(false, &cold, &unused);
            const ProcessCost loadProcess = loadChild(false, &indexed, &unused);
            loadChild(true, &unused, &warm);
            if (keep) {
                figures.floor.append(floor);
                figures.floorThreads.append(floorThreads);
                figures.cold.append(cold);
                figures.indexed.append(indexed);
                figures.warm.append(warm);
                figures.loadProcess.append(loadProcess.msecs);
                figures.loadPeak.append(double(loadProcess.peakKiB));
            }
            if (haveTool) {
                for (Command &command : commands)
                    measure(command, tool, keep);
            }
            for (AppWindow &window : windows)
                measureWindow(window, keep);
        }

        const double floor = median(figures.floor);
        const double floorThreads = median(figures.floorThreads);
        const double cold = median(figures.cold);
        const double load = median(figures.loadProcess);
        const QString one = QStringLiteral("POSIX floor, 1 thread");
        const QString many = QStringLiteral("POSIX floor, %1 threads").arg(threads);
        // The targets need the cores: with fewer than four the figures are shown only.
        const bool targets = availableCores() >= 4;
        coldOf.insert(size, cold);
        reportRatio(QStringLiteral("first load, no index"), size, cold, one, floor, 0);
        reportRatio(QStringLiteral("first load, no index"), size, cold, many, floorThreads, targets ? 2.5 : 0);
        reportRatio(QStringLiteral("first load, with index"), size, median(figures.indexed), one, floor, 0);
        reportRatio(QStringLiteral("first load, with index"), size, median(figures.indexed), many, floorThreads,
                  targets ? 1.0 : 0);
        reportRatio(QStringLiteral("warm load (second model)"), size, median(figures.warm), one, floor, 0);
        reportRatio(QStringLiteral("warm load (second model)"), size, median(figures.warm), many, floorThreads, 0);
        err << "whole-process load N=" << size << ": " << load << " ms, " << median(figures.loadPeak) / 1024
            << " MiB peak" << Qt::endl;

        const auto reportCommand = [&](const Command &command) {
            if (command.msecs.isEmpty())
                return;
            reportRatio(command.name, size, median(command.msecs), QStringLiteral("whole-process load"), load,
                      targets ? command.allowed : 0);
            err << command.name << " N=" << size << ": " << median(command.msecs) << " ms, "
                << median(command.peaks) / 1024 << " MiB peak" << Qt::endl;
        };
        for (const Command &command : std::as_const(commands)) {
            reportCommand(command);
            if (command.peakAllowed > 0 && !command.peaks.isEmpty())
                reportRatio(command.name + QLatin1String(", peak memory"), size, median(command.peaks) / 1024,
                            QStringLiteral("MiB"), QStringLiteral("list's peak"), median(commands.constFirst().peaks) / 1024,
                            command.peakAllowed);
            if (command.name == QLatin1String("--json list") && !command.peaks.isEmpty() && !commands.constFirst().peaks.isEmpty())
                jsonBeyondList.insert(size, (median(command.peaks) - median(commands.constFirst().peaks)) / 1024);
        }
        for (const AppWindow &window : std::as_const(windows))
            reportCommand(window.command);
        // The mail client's query runs for every recipient: its own limit, in time.
        const Command &email = commands.at(1);
        if (!email.msecs.isEmpty()) {
            Result result;
            result.scenario = QStringLiteral("email TERM, whole process");
            result.n = size;
            result.value = median(email.msecs);
            result.unit = QStringLiteral("ms");
            result.baseline = many;
            result.baselineValue = floorThreads;
            const double limit = size <= 50000 ? 100 : 250;
            result.target = QStringLiteral("<= %1 ms").arg(limit);
            result.met = result.value <= limit;
            result.informative = !targets;
            report(result);
        }
    }
    reportJsonGrowth(jsonBeyondList);
    if (coldOf.contains(50000) && coldOf.contains(200000))
        reportRatio(QStringLiteral("first load growth 50,000 -> 200,000"), 200000, coldOf.value(200000),
                  QStringLiteral("first load at 50,000"), coldOf.value(50000), 4.2);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // The loading child inherits the parent's data home.
    if (argc > 1 && childLoad == QLatin1String(argv[1]))
        return runChild(argc, argv);
    return runBenchmark(argc, argv, {50000}, run);
}
