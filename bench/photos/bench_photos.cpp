// SPDX-License-Identifier: LGPL-2.1-or-later
// A book of camera photos: one card in twenty carries a JPEG of about 1 MiB. `list` shows
// no photo, so it must cost about what the same book without photos costs: the whole
// amicor-people process, in time and peak memory, against that book in the same run.

#include <benchmain.h>
#include <cardgenerator.h>
#include <processrun.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

using namespace AmicorBench;

namespace
{
constexpr int PhotoKiB = 1024;

struct Book {
    QString name;
    DataHome *home = nullptr;
    QList<double> msecs;
    QList<double> peaks;
};

int run(DataHome &photosHome, const Options &options, QTextStream &err)
{
    const QString tool = QCoreApplication::applicationDirPath() + QLatin1String("/amicor-people");
    if (!QFileInfo(tool).isExecutable()) {
        qWarning("no amicor-people beside the benchmark");
        return 1;
    }
    // A data folder each, so that each keeps its index between the runs.
    DataHome plainHome;
    for (const int size : options.sizes) {
        Book photos{QStringLiteral("with 5 % 1 MiB photos"), &photosHome, {}, {}};
        Book plain{QStringLiteral("without photos"), &plainHome, {}, {}};
        for (Book *book : {&photos, &plain}) {
            CardGenerator::Options generatorOptions;
            generatorOptions.count = size;
            generatorOptions.photos = book == &photos;
            generatorOptions.photoKiB = PhotoKiB;
            CardGenerator::Summary summary;
            const QString tree = CardGenerator(generatorOptions).cachedTree(options.cacheFolder, &summary);
            if (tree.isEmpty() || !book->home->useCards(tree))
                return 1;
            err << "tree N=" << size << " " << book->name << ": " << double(summary.bytes) / (1 << 20) << " MiB, "
                << summary.photos << " photos" << Qt::endl;
            QFile::remove(book->home->dataPath() + QLatin1String("/amicor/vcardindex"));
        }
        const auto list = [](const Book &book) {
            return runProcess(QCoreApplication::applicationDirPath() + QLatin1String("/amicor-people"),
                              {QStringLiteral("--data-dir"), book.home->dataPath(), QStringLiteral("list")});
        };
        // The first round reads every file and writes the index; the user's every later
        // start is the figure. The books take turns, so that a disturbance hits both.
        for (int round = 0; round <= options.runs; ++round) {
            for (Book *book : {&plain, &photos}) {
                const ProcessCost cost = list(*book);
                if (!cost.ok) {
                    qWarning("list of the book %s failed", qPrintable(book->name));
                    return 1;
                }
                if (round > 0) {
                    book->msecs.append(cost.msecs);
                    book->peaks.append(double(cost.peakKiB) / 1024);
                }
            }
        }
        const QString scenario = QStringLiteral("list, 5 % of cards with a 1 MiB photo");
        reportRatio(scenario, size, median(photos.msecs), QStringLiteral("list without photos"), median(plain.msecs), 2.0);
        reportRatio(scenario + QLatin1String(", peak memory"), size, median(photos.peaks), QStringLiteral("MiB"),
                    QStringLiteral("list without photos"), median(plain.peaks), 1.5);
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    return runBenchmark(argc, argv, {100000}, run);
}
