// SPDX-License-Identifier: LGPL-2.1-or-later
#include "benchsupport.h"

#include <personsmodel.h>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstdlib>

namespace AmicorBench
{

namespace
{
// Shared plumbing of the benchmark programs: it sets the environment, reads the options, reads
// card trees as plain bytes, samples the process's memory from /proc and turns measured values
// into RESULT lines. The tree readers go through one walk, so they pick files by the same rules.
// The ratio reports fill a Result and hand it to report(), which prints it. prepareEnvironment()
// has to run before the application object is made, because Qt reads those variables while
// starting up.
const QStringList cardPatterns = {QStringLiteral("*.vcf"), QStringLiteral("*.vcard")};

[[noreturn]] void usage(const QString &problem)
{
    QTextStream err(stderr);
    err << problem << "\nusage: [--runs N] [--cache FOLDER] [--sizes N,N,...]\n";
    std::exit(2);
}

// One field of /proc/self/status, in KiB.
qint64 statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The colon belongs to the key, so that a longer field name with the same beginning can't
    // match.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line "VmRSS:\t  5120 kB" loses its key, then the blanks around the rest; the first
        // word left is 5120.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
} // namespace

void prepareEnvironment()
{
    // An empty variable counts as unset here and below; a value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH"))
        qputenv("QT_PLUGIN_PATH", AMICOR_BENCH_PLUGINDIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Debug lines of the libraries would be timed with them.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
}

Options parseOptions(const QStringList &arguments, const QList<int> &defaultSizes)
{
    Options options;
    options.sizes = defaultSizes;
    options.cacheFolder = QString::fromUtf8(AMICOR_BENCH_CACHEDIR);
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Each option takes a value, so a last argument standing alone is refused whatever it is.
        // The code below relies on usage() not returning.
        if (i + 1 >= arguments.size())
            usage(QStringLiteral("missing value after ") + argument);
        const QString value = arguments.at(++i);
        bool ok = false;
        if (argument == QLatin1String("--runs")) {
            options.runs = value.toInt(&ok);
            if (!ok || options.runs < 1)
                usage(QStringLiteral("bad number of runs: ") + value);
        } else if (argument == QLatin1String("--cache")) {
            options.cacheFolder = value;
        } else if (argument == QLatin1String("--sizes")) {
            // The list replaces the defaults instead of adding to them. Empty parts are skipped:
            // "400,,1600" gives 400 and 1600.
            options.sizes.clear();
            for (const QString &size : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                options.sizes.append(size.toInt(&ok));
                if (!ok || options.sizes.constLast() < 2)
                    usage(QStringLiteral("bad size: ") + size);
            }
        } else {
            usage(QStringLiteral("unknown option ") + argument);
        }
    }
    return options;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    // Sorts its own copy. For 4, 1, 3, 2 the middle index is 2, and the result is the mean of 2
    // and 3, which is 2.5.
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QByteArray();
    QByteArray bytes(file.size(), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        // One read may return less than was asked for, so it goes on until the buffer is full, the
        // file ends or a read fails.
        const qint64 read = file.read(bytes.data() + done, bytes.size() - done);
        if (read <= 0)
            break;
        done += read;
    }
    // The buffer started uninitialized: whatever was not read has to be cut off.
    bytes.truncate(done);
    return bytes;
}

void forEachCardFile(const QString &root, const std::function<void(const QString &)> &fn)
{
    // Without QDir::Hidden the walk leaves out hidden entries. The order is the file system's, not
    // sorted.
    QDirIterator it(root, cardPatterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        fn(it.next());
}

qint64 readTree(const QString &root, int *files)
{
    qint64 bytes = 0;
    int count = 0;
    forEachCardFile(root, [&](const QString &path) {
        bytes += readWhole(path).size();
        ++count;
    });
    if (files)
        *files = count;
    return bytes;
}

QList<QByteArray> loadTree(const QString &root)
{
    QList<QByteArray> contents;
    forEachCardFile(root, [&](const QString &path) { contents.append(readWhole(path)); });
    return contents;
}

qint64 peakResidentKiB()
{
    return statusField("VmHWM");
}

qint64 residentKiB()
{
    return statusField("VmRSS");
}

bool resetPeakResident()
{
    // "5" resets the peak to the current resident size (Linux 4.0 and later).
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

void report(const Result &result)
{
    // A ratio of 0 stands for a baseline that is not positive.
    const double ratio = result.baselineValue > 0 ? result.value / result.baselineValue : 0;
    // Readers split the line at the tabs, so an empty target becomes "-", and "info" takes
    // precedence over the value of met.
    std::printf("RESULT\t%s\t%d\t%.4g\t%s\t%s\t%.4g\t%.3f\t%s\t%s\n", qPrintable(result.scenario), result.n,
                result.value, qPrintable(result.unit), qPrintable(result.baseline), result.baselineValue, ratio,
                qPrintable(result.target.isEmpty() ? QStringLiteral("-") : result.target),
                result.informative ? "info" : result.met ? "met" : "MISSED");
    std::fflush(stdout);
}

void reportRatio(const QString &scenario, int n, double value, const QString &baseline, double baselineValue,
                 double allowed)
{
    reportRatio(scenario, n, value, QStringLiteral("ms"), baseline, baselineValue, allowed);
}

void reportRatio(const QString &scenario, int n, double value, const QString &unit, const QString &baseline,
                 double baselineValue, double allowed)
{
    Result result;
    result.scenario = scenario;
    result.n = n;
    result.value = value;
    result.unit = unit;
    result.baseline = baseline;
    result.baselineValue = baselineValue;
    result.informative = allowed <= 0;
    if (!result.informative) {
        result.target = QStringLiteral("<= %1x").arg(allowed);
        // With 1.5 allowed and a baseline of 20, a value of 28 meets the limit of 30 and 31 does
        // not. Multiplying needs no check for a zero baseline.
        result.met = value <= allowed * baselineValue;
    }
    report(result);
}

double timePersonsModelLoad(int *rows)
{
    QElapsedTimer timer;
    timer.start();
    auto model = std::make_unique<Amicor::PersonsModel>();
    // A model that is ready at once is not waited for, since its signal may already have passed. A
    // time-out after ten minutes only warns, and the time is still returned.
    if (!model->isInitialized() && !waitFor(model.get(), &Amicor::PersonsModel::modelInitialized, 600000))
        qWarning("the persons model did not report modelInitialized");
    // Taken before the rows are counted and the model is destroyed, so neither is in the figure.
    const double elapsed = msecsSince(timer);
    *rows = model->rowCount();
    return elapsed;
}

} // namespace AmicorBench
