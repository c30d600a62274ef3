// SPDX-License-Identifier: LGPL-2.1-or-later
// Times DuplicatesFinder over all persons against the plain loop that compares every
// pair, on models of 1,000, 10,000 and 50,000 persons of which about 10% share a name
// with another person. Both are measured in the same run; the ratio is printed last.

#include <duplicatesfinder.h>
#include <match.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <fakedatasource.h>

#include <benchsupport.h>

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QMap>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <ostream>
#include <map>
#include <memory>

using namespace Amicor;

namespace
{

// One model per size, built on first use and kept for the whole run.
PersonsModel *modelOfSize(int persons)
{
    static std::map<int, std::unique_ptr<PersonsModel>> models;
    std::unique_ptr<PersonsModel> &model = models[persons];
    if (!model) {
        QRandomGenerator random{quint32(persons)};
        QStringList names;
        names.reserve(persons);
        auto *source = new FakeDataSource(QStringLiteral("bench%1").arg(persons));
        for (int i = 0; i < persons; ++i) {
            // About one person in ten takes the name of an earlier one.
            const bool duplicate = i > 0 && random.bounded(10) == 0;
            names.append(duplicate ? names.at(random.bounded(i)) : QStringLiteral("Person %1").arg(i));
            source->initialContacts.insert(
                QStringLiteral("%1:/%2").arg(source->sourceIdentifier()).arg(i, 7, 10, QLatin1Char('0')),
                fakeContact({{AbstractContact::NameProperty, names.last()},
                             {AbstractContact::EmailProperty, QStringLiteral("p%1@example.org").arg(i)}}));
        }
        PersonPluginManager::setDataSourcePlugins({{source->sourceIdentifier(), source}});
        model = std::make_unique<PersonsModel>();
    }
    return model.get();
}

QList<Match> groupedSearch(PersonsModel *model)
{
    QList<Match> results;
    auto *finder = new DuplicatesFinder(model);
    QEventLoop loop;
    QObject::connect(finder, &VxJob::result, &loop, [&] {
        results = finder->results();
        loop.quit();
    });
    finder->start();
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return results;
}

// The rule as first written down: every pair, later row against earlier row.
QList<Match> pairwiseSearch(PersonsModel *model)
{
    QList<Match> results;
    AbstractContact::List seen;
    const int rows = model->rowCount();
    seen.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        const auto contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        for (int earlier = 0; earlier < seen.size(); ++earlier) {
            const QList<Match::MatchReason> reasons = Match::matchAt(contact, seen.at(earlier));
            if (!reasons.isEmpty())
                results.append(Match(reasons, QPersistentModelIndex(index), QPersistentModelIndex(model->index(earlier, 0))));
        }
        seen.append(contact);
    }
    return results;
}

void BM_GroupedSearch(benchmark::State &state)
{
    PersonsModel *model = modelOfSize(int(state.range(0)));
    qsizetype matches = 0;
    for (auto _ : state) {
        const QList<Match> results = groupedSearch(model);
        matches = results.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
}

void BM_PairwiseLoop(benchmark::State &state)
{
    PersonsModel *model = modelOfSize(int(state.range(0)));
    qsizetype matches = 0;
    for (auto _ : state) {
        const QList<Match> results = pairwiseSearch(model);
        matches = results.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
}

BENCHMARK(BM_GroupedSearch)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairwiseLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// Over a billion comparisons: one pass is enough to measure.
BENCHMARK(BM_PairwiseLoop)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The console report, followed by the pairwise/grouped ratio of each size, also as RESULT lines.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const long size = std::stol(run.run_name.args);
            // CPU time: both searches are single-threaded, and it is less disturbed by a busy machine.
            (name == "BM_GroupedSearch" ? m_grouped : m_pairwise)[size] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        out << '\n'
            << QString::asprintf("%10s %18s %18s %10s", "persons", "grouped (cpu ms)", "pairwise (cpu ms)", "ratio")
                   .toStdString()
            << '\n';
        QList<AmicorBench::Result> results;
        for (const auto &[size, grouped] : m_grouped) {
            const auto pairwise = m_pairwise.find(size);
            if (pairwise == m_pairwise.end())
                continue;
            out << QString::asprintf("%10ld %18.2f %18.2f %9.0fx", size, grouped, pairwise->second,
                                     pairwise->second / grouped)
                       .toStdString()
                << '\n';

            AmicorBench::Result result;
            result.scenario = QStringLiteral("duplicates finder, all persons");
            result.n = int(size);
            result.value = grouped;
            result.unit = QStringLiteral("ms");
            result.baseline = QStringLiteral("pairwise loop");
            result.baselineValue = pairwise->second;
            result.target = QStringLiteral("faster than the pairwise loop");
            result.met = grouped < pairwise->second;
            results.append(result);
        }
        out.flush();
        // The same figures as lines of bench/run's table.
        for (const AmicorBench::Result &result : std::as_const(results))
            AmicorBench::report(result);
    }

private:
    std::map<long, double> m_grouped;
    std::map<long, double> m_pairwise;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir store;
    if (!store.isValid())
        return 1;
    PersonManager::instance(store.filePath(QStringLiteral("persondb")));

    // Both searches must agree before their times mean anything.
    PersonsModel *check = modelOfSize(1000);
    if (!(groupedSearch(check) == pairwiseSearch(check))) {
        std::fprintf(stderr, "the grouped search and the pairwise loop disagree\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
