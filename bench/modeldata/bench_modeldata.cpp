// SPDX-License-Identifier: LGPL-2.1-or-later
// Time per data() call of a persons model of 50,000 cards, for the display, photo URI and
// person URI roles over all rows, against the same calls on a plain list model of the same
// names (index() and data() through QAbstractItemModel, a QString in a QVariant): what the
// item-model machinery costs by itself. The photo URI role encodes the person URI; it
// decodes no photo. The photo role is timed as a scrolling view asks for it: the rows of
// a few screens that were shown before, with a photo and without (the placeholder), and
// the first showing of a photo row, which decodes it.

#include <benchmain.h>
#include <benchsupport.h>
#include <cardgenerator.h>
#include <datahome.h>

#include <personsmodel.h>

#include <QtCore/QAbstractListModel>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <iterator>
#include <memory>

using namespace AmicorBench;
using Amicor::PersonsModel;

namespace
{

class NameListModel : public QAbstractListModel
{
public:
    explicit NameListModel(const QStringList &names)
        : m_names(names)
    {
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_names.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= m_names.size())
            return QVariant();
        return m_names.at(index.row());
    }

private:
    QStringList m_names;
};

// Microseconds per index() + data() call over all rows; the string lengths keep the
// answers from being thrown away unread.
double timePerCall(const QAbstractItemModel *model, int role, qint64 *sink)
{
    const int rows = model->rowCount();
    QElapsedTimer timer;
    timer.start();
    for (int row = 0; row < rows; ++row)
        *sink += model->data(model->index(row, 0), role).toString().size();
    return msecsSince(timer) * 1000.0 / rows;
}

// Microseconds per PhotoRole call over \a rows; the picture widths keep the answers read.
double timePhotoCalls(const QAbstractItemModel *model, const QList<int> &rows, qint64 *sink)
{
    QElapsedTimer timer;
    timer.start();
    for (const int row : rows) {
        const QVariant photo = model->data(model->index(row, 0), PersonsModel::PhotoRole);
        *sink += photo.metaType().id() == QMetaType::QImage ? photo.value<QImage>().width() : 1;
    }
    return msecsSince(timer) * 1000.0 / rows.size();
}

// A few screens of a scrolling view.
constexpr int shownRows = 200;

} // namespace

int run(DataHome &home, const Options &options, QTextStream &err)
{

    for (const int size : options.sizes) {
        CardGenerator::Options generatorOptions;
        generatorOptions.count = size;
        const QString tree = CardGenerator(generatorOptions).cachedTree(options.cacheFolder);
        if (tree.isEmpty() || !home.useCards(tree))
            return 1;

        auto model = std::make_unique<PersonsModel>();
        if (!model->isInitialized())
            waitFor(model.get(), &PersonsModel::modelInitialized, 600000);
        if (model->rowCount() != size)
            qWarning("the model has %d rows for %d cards", model->rowCount(), size);
        QStringList names;
        names.reserve(model->rowCount());
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        const NameListModel plain(names);

        const struct {
            int role;
            const char *name;
        } roles[] = {
            {PersonsModel::FormattedNameRole, "display"},
            {PersonsModel::PhotoImageProviderUri, "photo URI"},
            {PersonsModel::PersonUriRole, "person URI"},
        };
        qint64 sink = 0;
        QList<double> baseline;
        QList<double> perRole[std::size(roles)];
        for (int round = 0; round <= options.runs; ++round) {
            const double plainCall = timePerCall(&plain, Qt::DisplayRole, &sink);
            for (size_t r = 0; r < std::size(roles); ++r) {
                const double call = timePerCall(model.get(), roles[r].role, &sink);
                if (round > 0)
                    perRole[r].append(call);
            }
            if (round > 0)
                baseline.append(plainCall);
        }

        const double plainCall = median(baseline);
        err << "model data N=" << size << ": plain list model " << plainCall << " us per call";
        for (size_t r = 0; r < std::size(roles); ++r) {
            const double call = median(perRole[r]);
            err << ", " << roles[r].name << ' ' << call << " us";
            Result result;
            result.scenario = QStringLiteral("data(), %1 role, per call").arg(QLatin1String(roles[r].name));
            result.n = size;
            result.value = call;
            result.unit = QStringLiteral("us");
            result.baseline = QStringLiteral("plain list model");
            result.baselineValue = plainCall;
            const bool name = roles[r].role == PersonsModel::FormattedNameRole;
            result.target = name ? QStringLiteral("< 2 us") : QString();
            result.met = call < 2;
            result.informative = !name;
            report(result);
        }
        err << " (" << sink << ')' << Qt::endl;

        // The rows of a few screens with a photo and without one; the first showing
        // decodes each photo once.
        QList<int> withPhoto;
        QList<int> withoutPhoto;
        QElapsedTimer firstShowing;
        firstShowing.start();
        for (int row = 0; row < model->rowCount() && (withPhoto.size() < shownRows || withoutPhoto.size() < shownRows);
             ++row) {
            const QVariant photo = model->index(row, 0).data(PersonsModel::PhotoRole);
            QList<int> &rows = photo.metaType().id() == QMetaType::QImage ? withPhoto : withoutPhoto;
            if (rows.size() < shownRows)
                rows.append(row);
        }
        const double firstCall = msecsSince(firstShowing) * 1000.0 / (withPhoto.size() + withoutPhoto.size());
        QList<double> photoCalls;
        QList<double> placeholderCalls;
        for (int round = 0; round <= options.runs && !withPhoto.isEmpty() && !withoutPhoto.isEmpty(); ++round) {
            const double photoCall = timePhotoCalls(model.get(), withPhoto, &sink);
            const double placeholderCall = timePhotoCalls(model.get(), withoutPhoto, &sink);
            if (round > 0) {
                photoCalls.append(photoCall);
                placeholderCalls.append(placeholderCall);
            }
        }
        const struct {
            const char *scenario;
            double value;
            double target;
        } photoResults[] = {
            {"data(), photo role, first showing (decodes)", firstCall, 0},
            {"data(), photo role, photo shown before", median(photoCalls), 5},
            {"data(), photo role, placeholder", median(placeholderCalls), 1},
        };
        err << "photo role N=" << size << ": " << withPhoto.size() << " rows with a photo, first showing "
            << firstCall << " us per row, again " << median(photoCalls) << " us, placeholder "
            << median(placeholderCalls) << " us (" << sink << ')' << Qt::endl;
        for (const auto &photoResult : photoResults) {
            Result result;
            result.scenario = QLatin1String(photoResult.scenario);
            result.n = size;
            result.value = photoResult.value;
            result.unit = QStringLiteral("us");
            result.baseline = QStringLiteral("plain list model");
            result.baselineValue = plainCall;
            result.informative = photoResult.target == 0;
            result.target = result.informative ? QString() : QStringLiteral("< %1 us").arg(photoResult.target);
            result.met = photoResult.value < photoResult.target;
            report(result);
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    return runBenchmark<QGuiApplication>(argc, argv, {50000}, run);
}
