// SPDX-License-Identifier: LGPL-2.1-or-later
// Peak resident memory of a persons model loaded from 50,000 generated cards, minus the
// resident memory of the same process just before loading (plug-ins discovered, merge
// store open), per contact. Each run is a fresh child process, so that no run inherits
// the heap of another. The trees with and without photos differ only in the photo lines:
// their difference, per photo, shows whether photos stay encoded (about the JPEG's size)
// or are decoded at load (several times that).

#include <benchmain.h>
#include <benchsupport.h>
#include <cardgenerator.h>
#include <datahome.h>

#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTextStream>

#include <cstdio>
#include <memory>

using namespace AmicorBench;

namespace
{

struct Sample {
    qint64 before = 0;
    qint64 peak = 0;
    int rows = 0;
};

// The child: loads the tree once and prints "SAMPLE before peak rows" in KiB.
int runChild(int argc, char **argv)
{
    prepareEnvironment();
    DataHome home;
    QCoreApplication app(argc, argv);
    if (!home.isValid() || !home.useCards(QString::fromLocal8Bit(argv[2])))
        return 1;
    readTree(home.cardsPath()); // page cache only; the buffers are gone again
    Amicor::PersonPluginManager::dataSourcePlugins();
    PersonManager::instance();

    resetPeakResident();
    const qint64 before = residentKiB();
    auto model = std::make_unique<Amicor::PersonsModel>();
    if (!model->isInitialized())
        waitFor(model.get(), &Amicor::PersonsModel::modelInitialized, 600000);
    const qint64 peak = peakResidentKiB();
    std::printf("SAMPLE %lld %lld %d\n", qlonglong(before), qlonglong(peak), model->rowCount());
    std::fflush(stdout);
    // Left to the end of the process: freeing 50,000 contacts one by one would only cost time.
    model.release();
    return 0;
}

bool runParent(const QString &program, const QString &tree, Sample *sample)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--child"), tree});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning("the measuring process failed");
        return false;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 4 && fields.at(0) == "SAMPLE") {
            sample->before = fields.at(1).toLongLong();
            sample->peak = fields.at(2).toLongLong();
            sample->rows = fields.at(3).toInt();
            return true;
        }
    }
    return false;
}

} // namespace

int run(DataHome &, const Options &options, QTextStream &err)
{
    for (const int size : options.sizes) {
        // Per contact, in KiB, for the tree without and with photos.
        double perContact[2] = {0, 0};
        CardGenerator::Summary summaries[2];
        for (const bool photos : {false, true}) {
            CardGenerator::Options generatorOptions;
            generatorOptions.count = size;
            generatorOptions.photos = photos;
            CardGenerator::Summary &summary = summaries[photos];
            const QString tree = CardGenerator(generatorOptions).cachedTree(options.cacheFolder, &summary);
            if (tree.isEmpty())
                return 1;
            QList<double> samples;
            for (int run = 0; run < options.runs; ++run) {
                Sample sample;
                if (!runParent(QCoreApplication::applicationFilePath(), tree, &sample))
                    return 1;
                if (sample.rows != size)
                    qWarning("the model has %d rows for %d cards", sample.rows, size);
                samples.append(double(sample.peak - sample.before) / size);
            }
            perContact[photos] = median(samples);
            err << "memory N=" << size << (photos ? " with" : " without") << " photos: " << perContact[photos]
                << " KiB per contact; cards " << double(summary.bytes) / size / 1024 << " KiB per contact"
                << Qt::endl;

            Result result;
            result.scenario = photos ? QStringLiteral("memory/contact (5% photos)")
                                     : QStringLiteral("memory/contact (no photos)");
            result.n = size;
            result.value = perContact[photos];
            result.unit = QStringLiteral("KiB");
            result.baseline = QStringLiteral("card file size");
            result.baselineValue = double(summary.bytes) / size / 1024;
            // The photo mix may cost a little more: where each photo is, not its bytes.
            const double allowed = photos ? 2.0 : 1.5;
            result.target = QStringLiteral("<= %1 KiB").arg(allowed);
            result.met = result.value <= allowed;
            report(result);
        }

        // What the photos cost, per photo, against their encoded size.
        const CardGenerator::Summary &withPhotos = summaries[1];
        if (withPhotos.photos > 0) {
            Result result;
            result.scenario = QStringLiteral("memory/photo held");
            result.n = size;
            result.value = (perContact[1] - perContact[0]) * size / withPhotos.photos;
            result.unit = QStringLiteral("KiB");
            result.baseline = QStringLiteral("encoded JPEG size");
            result.baselineValue = double(withPhotos.photoBytes) / withPhotos.photos / 1024;
            result.target = QStringLiteral("<= 0.1x (left in the file)");
            result.met = result.value <= 0.1 * result.baselineValue;
            report(result);
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    // The measuring child makes its own data home, for the tree it is given.
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    return runBenchmark(argc, argv, {50000}, run);
}
