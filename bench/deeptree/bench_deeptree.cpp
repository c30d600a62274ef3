// SPDX-License-Identifier: LGPL-2.1-or-later
// Times a PersonsModel from its construction to modelInitialized over a chain of folders
// ("d/d/d/..."), one card in each, at two depths in the same process and in turn, so
// that a drift of the machine touches both alike. Work linear in the number of folders
// makes the deep load four times the shallow one; work that grows with each folder's
// depth (resolving its path) makes it sixteen times. The paths themselves, which every
// contact URI holds, do grow with depth: the target lies between the two. The first
// round is a warm-up.

#include <benchmain.h>
#include <benchsupport.h>
#include <datahome.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

using namespace AmicorBench;

namespace
{
// The chain of \a depth folders below \a cache, made once and reused; empty on failure.
QString chain(const QString &cache, int depth)
{
    const QString root = cache + QStringLiteral("/deeptree-%1").arg(depth);
    if (QFile::exists(root + QLatin1String("/complete")))
        return root;
    QDir(root).removeRecursively();
    QString folder = root;
    for (int level = 0; level < depth; ++level) {
        folder += QLatin1String("/d");
        QFile card(folder + QLatin1String("/c.vcf"));
        if (!QDir().mkpath(folder) || !card.open(QIODevice::WriteOnly)
            || card.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Level " + QByteArray::number(level) + "\r\nEND:VCARD\r\n") < 0) {
            qWarning("could not make the chain of %d folders in %s", depth, qPrintable(root));
            return QString();
        }
    }
    QFile complete(root + QLatin1String("/complete"));
    return complete.open(QIODevice::WriteOnly) ? root : QString();
}
} // namespace

int run(DataHome &home, const Options &options, QTextStream &)
{
    if (options.sizes.size() != 2) {
        qWarning("--sizes takes two depths, shallow and deep");
        return 2;
    }
    const int shallow = options.sizes.at(0);
    const int deep = options.sizes.at(1);
    const QString trees[] = {chain(options.cacheFolder, shallow), chain(options.cacheFolder, deep)};
    if (trees[0].isEmpty() || trees[1].isEmpty())
        return 1;

    QList<double> loads[2];
    for (int round = 0; round <= options.runs; ++round) {
        for (int i = 0; i < 2; ++i) {
            if (!home.useCards(trees[i]))
                return 1;
            int rows = 0;
            const double load = timePersonsModelLoad(&rows);
            if (rows != options.sizes.at(i))
                qWarning("the model has %d rows for %d cards", rows, options.sizes.at(i));
            if (round > 0)
                loads[i].append(load);
        }
    }

    const double shallowLoad = median(loads[0]);
    const double deepLoad = median(loads[1]);
    QTextStream(stderr) << "deep tree: depth " << shallow << " " << shallowLoad << " ms, depth " << deep << " "
                        << deepLoad << " ms" << Qt::endl;
    const double linear = double(deep) / shallow;
    Result result;
    result.scenario = QStringLiteral("load of a deep tree");
    result.n = deep;
    result.value = deepLoad;
    result.unit = QStringLiteral("ms");
    result.baseline = QStringLiteral("depth %1").arg(shallow);
    result.baselineValue = shallowLoad;
    result.target = QStringLiteral("<= %1x").arg(linear * 2);
    result.met = deepLoad <= linear * 2 * shallowLoad;
    report(result);
    return 0;
}

int main(int argc, char **argv)
{
    return runBenchmark(argc, argv, {400, 1600}, run);
}
