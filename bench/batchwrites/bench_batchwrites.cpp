// SPDX-License-Identifier: LGPL-2.1-or-later
// amicor-people's batch writes, each a whole process as a user starts it, on a generated
// book of realistic cards in which some repeat an earlier name (8,900 cards: 683 groups
// of duplicates): `merge --duplicates` of every group, then
// `unmerge --all` of every merge, against `list` of the same book in the same round. Each
// round starts from an empty merge store; the first warms up (the folder's index, the page
// cache) and is not kept.

#include <benchmain.h>
#include <cardgenerator.h>

#include "processrun.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace AmicorBench;

namespace
{
int run(DataHome &home, const Options &options, QTextStream &err)
{
    const QString tool = QCoreApplication::applicationDirPath() + QLatin1String("/amicor-people");
    if (!QFileInfo(tool).isExecutable()) {
        err << "no amicor-people beside the benchmark" << Qt::endl;
        return 1;
    }
    const QString store = home.dataPath() + QLatin1String("/amicor/persondb");
    const auto arguments = [&](const QStringList &command) { return QStringList{QStringLiteral("--data-dir"), home.dataPath()} + command; };
    const QStringList list{QStringLiteral("list")};
    const QStringList merge{QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")};
    const QStringList unmerge{QStringLiteral("unmerge"), QStringLiteral("--all"), QStringLiteral("--yes")};

    for (const int size : options.sizes) {
        CardGenerator::Options generatorOptions;
        generatorOptions.count = size;
        const CardGenerator generator(generatorOptions);
        const QString tree = generator.cachedTree(options.cacheFolder);
        if (tree.isEmpty() || !home.useCards(tree))
            return 1;
        QFile::remove(store);
        const ProcessCost plan = runProcess(tool, arguments({QStringLiteral("--json"), QStringLiteral("merge"), QStringLiteral("--duplicates"),
                                                             QStringLiteral("--dry-run")}), true);
        const qsizetype groups = QJsonDocument::fromJson(plan.output).object().value(QLatin1String("groups")).toArray().size();
        err << "N=" << size << ": " << groups << " groups of duplicates" << Qt::endl;

        QList<double> listed, merged, unmerged;
        for (int round = 0; round <= options.runs; ++round) {
            QFile::remove(store);
            const ProcessCost listCost = runProcess(tool, arguments(list));
            const ProcessCost mergeCost = runProcess(tool, arguments(merge));
            const ProcessCost unmergeCost = runProcess(tool, arguments(unmerge));
            if (!listCost.ok || !mergeCost.ok || !unmergeCost.ok) {
                qWarning("a command failed in round %d", round);
                return 1;
            }
            if (round == 0)
                continue;
            listed.append(listCost.msecs);
            merged.append(mergeCost.msecs);
            unmerged.append(unmergeCost.msecs);
        }
        const QString baseline = QStringLiteral("list, same book");
        reportRatio(QStringLiteral("merge --duplicates, %1 groups").arg(groups), size, median(merged), baseline, median(listed), 2.0);
        reportRatio(QStringLiteral("unmerge --all, %1 merges").arg(groups), size, median(unmerged), baseline, median(listed), 2.0);
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    return runBenchmark(argc, argv, {8900}, run);
}
