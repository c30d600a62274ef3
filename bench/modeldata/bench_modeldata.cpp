// SPDX-License-Identifier: LGPL-2.1-or-later
// Time per data() call of a persons model of 50,000 cards, for the display, photo URI and
// person URI roles over all rows, against the same calls on a plain list model of the same
// names (index() and data() through QAbstractItemModel, a QString in a QVariant): what the
// item-model machinery costs by itself. The photo URI role encodes the person URI; it
// decodes no photo.

#include <benchsupport.h>
#include <cardgenerator.h>
#include <datahome.h>

#include <personsmodel.h>

#include <QtCore/QAbstractListModel>
#include <QtCore/QTextStream>
#include <QtGui/QGuiApplication>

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

} // namespace

int main(int argc, char **argv)
{
    prepareEnvironment();
    // Before the application object, which reads the runtime folder.
    DataHome home;
    if (!home.isValid())
        return 1;
    QGuiApplication app(argc, argv);
    const Options options = parseOptions(app.arguments(), {50000});
    QTextStream err(stderr);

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
    }
    return 0;
}
