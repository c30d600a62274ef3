// SPDX-License-Identifier: LGPL-2.1-or-later
// Latency of the live updates of a persons model over one folder of 10,000 cards (all in
// one folder, the hardest case for a watcher that rescans): from writing a new card file
// to the model's rowsInserted for it, and from rewriting one card to the dataChanged of its
// person. The baseline is a bare QFileSystemWatcher on another folder of the same file
// system: from writing a file to its directoryChanged. Besides the time, each event counts
// the model's notifications until things settle: a rescan of the folder would show up as
// thousands of dataChanged for one file.

#include <benchmain.h>
#include <benchsupport.h>
#include <cardgenerator.h>
#include <datahome.h>

#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <memory>

using namespace AmicorBench;
using Amicor::PersonsModel;

namespace
{

constexpr int TimeoutMs = 10000;
// Quiet time after each event, in which any further notification it causes is counted.
constexpr int SettleMs = 30;
// Events that are measured but not counted, while caches and the allocator warm up.
constexpr int WarmUpEvents = 3;

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(SettleMs, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Counts {
    int inserted = 0;
    int changed = 0;
    int removed = 0;

    // The most notifications of each kind that any one event caused.
    void keepMaximum(const Counts &other)
    {
        inserted = qMax(inserted, other.inserted);
        changed = qMax(changed, other.changed);
        removed = qMax(removed, other.removed);
    }
};

// Counts the model's notifications while alive.
class NotificationCounter
{
public:
    explicit NotificationCounter(PersonsModel *model)
    {
        m_connections = {
            QObject::connect(model, &QAbstractItemModel::rowsInserted, [this] { ++m_counts.inserted; }),
            QObject::connect(model, &QAbstractItemModel::dataChanged, [this] { ++m_counts.changed; }),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this] { ++m_counts.removed; }),
        };
    }
    ~NotificationCounter()
    {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
    }
    Counts counts() const { return m_counts; }

private:
    Counts m_counts;
    QList<QMetaObject::Connection> m_connections;
};

// Runs the event loop until \a done turns true (checked on every notification of the
// model) or the time-out; the milliseconds from \a timer's start, or -1.
template<typename Signal, typename Done>
double waitUntil(PersonsModel *model, Signal signal, const QElapsedTimer &timer, Done done)
{
    QEventLoop loop;
    double elapsed = -1;
    const QMetaObject::Connection connection = QObject::connect(model, signal, &loop, [&](const auto &...arguments) {
        if (elapsed < 0 && done(arguments...)) {
            elapsed = msecsSince(timer);
            loop.quit();
        }
    });
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return elapsed;
}

QString personUriOf(PersonsModel *model, int row)
{
    return model->index(row, 0).data(PersonsModel::PersonUriRole).toString();
}

// The bare watcher: write a file into a watched folder, wait for directoryChanged.
QList<double> baseline(int events)
{
    QTemporaryDir dir;
    QFileSystemWatcher watcher({dir.path()});
    QList<double> times;
    for (int i = 0; i < events; ++i) {
        QEventLoop loop;
        double elapsed = -1;
        QElapsedTimer timer;
        const QMetaObject::Connection connection =
            QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, [&] {
                if (elapsed < 0)
                    elapsed = msecsSince(timer);
                loop.quit();
            });
        QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
        timer.start();
        writeFile(dir.path() + QStringLiteral("/file-%1.vcf").arg(i), "BEGIN:VCARD\r\nEND:VCARD\r\n");
        loop.exec();
        QObject::disconnect(connection);
        settle();
        if (i >= WarmUpEvents && elapsed >= 0)
            times.append(elapsed);
    }
    return times;
}

} // namespace

int run(DataHome &home, const Options &options, QTextStream &err)
{
    // "The median of many": several events for every run asked for.
    const int events = WarmUpEvents + qMax(21, options.runs * 5);

    for (const int size : options.sizes) {
        CardGenerator::Options generatorOptions;
        generatorOptions.count = size;
        generatorOptions.cardsPerFolder = 0;
        const CardGenerator generator(generatorOptions);
        const QString tree = generator.cachedTree(options.cacheFolder);
        // A copy: the benchmark writes into it.
        if (tree.isEmpty() || !home.copyCards(tree))
            return 1;
        const QString folder = home.cardsPath();

        auto model = std::make_unique<PersonsModel>();
        if (!model->isInitialized())
            waitFor(model.get(), &PersonsModel::modelInitialized, 600000);
        if (model->rowCount() != size)
            qWarning("the model has %d rows for %d cards", model->rowCount(), size);

        const QList<double> bare = baseline(events);

        // New cards.
        QList<double> added;
        Counts addedCounts;
        for (int i = 0; i < events; ++i) {
            const QString path = folder + QStringLiteral("/live-%1.vcf").arg(i, 4, 10, QLatin1Char('0'));
            const QString uri = QLatin1String("vcard:/") + path;
            NotificationCounter counter(model.get());
            QElapsedTimer timer;
            timer.start();
            if (!writeFile(path, generator.card(size + i)))
                return 1;
            const double elapsed = waitUntil(model.get(), &QAbstractItemModel::rowsInserted, timer,
                                             [&](const QModelIndex &parent, int first, int, const auto &...) {
                                                 return !parent.isValid() && personUriOf(model.get(), first) == uri;
                                             });
            settle();
            if (elapsed < 0)
                qWarning("no row for %s", qPrintable(path));
            if (i < WarmUpEvents)
                continue;
            added.append(elapsed < 0 ? TimeoutMs : elapsed);
            addedCounts.keepMaximum(counter.counts());
        }

        // Changed cards, spread over the folder.
        QList<double> changed;
        Counts changedCounts;
        for (int i = 0; i < events; ++i) {
            const int card = int((qint64(i) * 7919 + 13) % size);
            const QString path = folder + QLatin1Char('/') + generator.relativePath(card);
            const QString uri = QLatin1String("vcard:/") + path;
            const int row = model->indexForPersonUri(uri).row();
            QByteArray content = generator.card(card);
            content.replace("\r\nFN:", QByteArray("\r\nFN:Changed " + QByteArray::number(i) + ' '));
            NotificationCounter counter(model.get());
            QElapsedTimer timer;
            timer.start();
            if (row < 0 || !writeFile(path, content))
                return 1;
            const double elapsed = waitUntil(model.get(), &QAbstractItemModel::dataChanged, timer,
                                             [&](const QModelIndex &topLeft, const QModelIndex &, const QList<int> &, const auto &...) {
                                                 return !topLeft.parent().isValid() && topLeft.row() == row;
                                             });
            settle();
            if (elapsed < 0)
                qWarning("no dataChanged for %s", qPrintable(path));
            else if (!model->index(row, 0).data().toString().startsWith(QLatin1String("Changed ")))
                qWarning("the row of %s does not show the new name", qPrintable(path));
            if (i < WarmUpEvents)
                continue;
            changed.append(elapsed < 0 ? TimeoutMs : elapsed);
            changedCounts.keepMaximum(counter.counts());
        }

        const double bareMedian = median(bare);
        err << "live update N=" << size << ": bare watcher " << bareMedian << " ms; new card " << median(added)
            << " ms (at most " << addedCounts.inserted << " rowsInserted, " << addedCounts.changed
            << " dataChanged per event); changed card " << median(changed) << " ms (at most "
            << changedCounts.changed << " dataChanged, " << changedCounts.inserted << " rowsInserted per event)"
            << Qt::endl;

        // One file may cause a handful of notifications (its row, its person), never one per card.
        constexpr int MaxNotifications = 4;
        Result result;
        result.scenario = QStringLiteral("live update: new card -> rowsInserted");
        result.n = size;
        result.value = median(added);
        result.unit = QStringLiteral("ms");
        result.baseline = QStringLiteral("bare QFileSystemWatcher");
        result.baselineValue = bareMedian;
        result.target = QStringLiteral("< 50 ms, no rescan");
        result.met = result.value < 50 && addedCounts.inserted + addedCounts.changed <= MaxNotifications;
        report(result);

        result.scenario = QStringLiteral("live update: changed card -> dataChanged");
        result.value = median(changed);
        result.met = result.value < 50 && changedCounts.changed + changedCounts.inserted <= MaxNotifications;
        report(result);

        model.reset();
        QDir(folder).removeRecursively();
    }
    return 0;
}

int main(int argc, char **argv)
{
    return runBenchmark(argc, argv, {10000}, run);
}
