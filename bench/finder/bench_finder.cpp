// SPDX-License-Identifier: LGPL-2.1-or-later
// Times DuplicatesFinder over all persons against the plain loop that compares every
// pair, on models of 1,000, 10,000 and 50,000 persons of which about 10% share a name
// with another person; and the finder under all its rules against its default rule, on
// persons with names, addresses and numbers of which about 10% are duplicates written
// differently. Each pair is measured in the same run; the ratios are printed last.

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
#include <string>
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

// Persons with a name, an address and a number; about one in ten is an earlier person
// written differently: the same name, "Family, Given" in other case, the same address
// under another name, or the same number in another form without a name. A few share a
// family's landline or a firm's role address, which must match nobody.
PersonsModel *rulesModelOfSize(int persons)
{
    static std::map<int, std::unique_ptr<PersonsModel>> models;
    std::unique_ptr<PersonsModel> &model = models[persons];
    if (model)
        return model.get();
    static const QStringList given = {QStringLiteral("Anna"), QStringLiteral("José"), QStringLiteral("Zoë"), QStringLiteral("Lars"),
                                      QStringLiteral("Priya"), QStringLiteral("Mark"), QStringLiteral("Olúwásẹun")};
    QRandomGenerator random{quint32(persons) + 1};
    auto *source = new FakeDataSource(QStringLiteral("rules%1").arg(persons));
    struct Person {
        QString first, last, email, phone;
    };
    QList<Person> people;
    people.reserve(persons);
    for (int i = 0; i < persons; ++i) {
        Person p{given.at(i % given.size()), QStringLiteral("Müller%1").arg(i), QStringLiteral("p%1@example.org").arg(i),
                 QStringLiteral("+49 30 %1").arg(i, 7, 10, QLatin1Char('0'))};
        QString name = p.first + QLatin1Char(' ') + p.last;
        if (i > 0 && random.bounded(10) == 0) {
            const Person &earlier = people.at(random.bounded(i));
            switch (random.bounded(4)) {
            case 0:
                name = earlier.first + QLatin1Char(' ') + earlier.last;
                break;
            case 1:
                name = (earlier.last + QStringLiteral(", ") + earlier.first).toUpper();
                break;
            case 2:
                p.email = earlier.email;
                break;
            default:
                name.clear();
                p.phone = QStringLiteral("030 ") + earlier.phone.mid(7);
                break;
            }
        } else if (i > 0 && random.bounded(50) == 0) {
            p.phone = people.at(i - 1).phone; // the landline of the person before, another name
            p.email = QStringLiteral("info@firm%1.example").arg(i % 7);
        }
        QVariantMap properties{{AbstractContact::EmailProperty, p.email},
                               {AbstractContact::AllEmailsProperty, QStringList{p.email}},
                               {AbstractContact::PhoneNumberProperty, p.phone},
                               {AbstractContact::AllPhoneNumbersProperty, QStringList{p.phone}}};
        if (!name.isEmpty())
            properties.insert(AbstractContact::NameProperty, name);
        source->initialContacts.insert(QStringLiteral("%1:/%2").arg(source->sourceIdentifier()).arg(i, 7, 10, QLatin1Char('0')),
                                       fakeContact(properties));
        people.append(p);
    }
    PersonPluginManager::setDataSourcePlugins({{source->sourceIdentifier(), source}});
    model = std::make_unique<PersonsModel>();
    return model.get();
}

constexpr DuplicatesFinder::Rules s_allRules =
    DuplicatesFinder::NameRule | DuplicatesFinder::EmailRule | DuplicatesFinder::PhoneRule | DuplicatesFinder::NormalizedNameRule;

QList<Match> groupedSearch(PersonsModel *model, DuplicatesFinder::Rules rules = DuplicatesFinder::NameRule)
{
    QList<Match> results;
    auto *finder = new DuplicatesFinder(model);
    finder->setRules(rules);
    finder->setPhoneRegion(QStringLiteral("DE"));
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

// Times \a search over the model that \a modelOf makes of the benchmark's size.
template<typename ModelOf, typename Search>
void timeSearch(benchmark::State &state, ModelOf modelOf, Search search)
{
    PersonsModel *model = modelOf(int(state.range(0)));
    qsizetype matches = 0;
    for (auto _ : state) {
        matches = search(model).size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
}

void BM_GroupedSearch(benchmark::State &state)
{
    timeSearch(state, modelOfSize, [](PersonsModel *model) { return groupedSearch(model); });
}

void BM_PairwiseLoop(benchmark::State &state)
{
    timeSearch(state, modelOfSize, pairwiseSearch);
}

// The finder's default rule and all its rules, on the same persons.
void BM_DefaultRule(benchmark::State &state)
{
    timeSearch(state, rulesModelOfSize, [](PersonsModel *model) { return groupedSearch(model); });
}

void BM_AllRules(benchmark::State &state)
{
    timeSearch(state, rulesModelOfSize, [](PersonsModel *model) { return groupedSearch(model, s_allRules); });
}

BENCHMARK(BM_GroupedSearch)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairwiseLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
// Over a billion comparisons: one pass is enough to measure.
BENCHMARK(BM_PairwiseLoop)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);
// Two seconds each: a few passes of a quarter second are swayed by a busy machine.
BENCHMARK(BM_DefaultRule)->Arg(10000)->Arg(50000)->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllRules)->Arg(10000)->Arg(50000)->MinTime(2)->Unit(benchmark::kMillisecond);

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
            m_times[name][size] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        QList<AmicorBench::Result> results;
        compare({"BM_GroupedSearch", "BM_PairwiseLoop", "grouped (cpu ms)", "pairwise (cpu ms)",
                 QStringLiteral("duplicates finder, all persons"), QStringLiteral("pairwise loop"),
                 QStringLiteral("faster than the pairwise loop"), 1.0, true},
                &results);
        compare({"BM_AllRules", "BM_DefaultRule", "all rules (cpu ms)", "default (cpu ms)",
                 QStringLiteral("duplicates finder, all rules, 10% written differently"), QStringLiteral("default rule"),
                 QStringLiteral("at most 3x the default rule"), 3.0, false},
                &results);
        out.flush();
        // The same figures as lines of bench/run's table.
        for (const AmicorBench::Result &result : std::as_const(results))
            AmicorBench::report(result);
    }

private:
    // A benchmark measured against a baseline, per size.
    struct Comparison {
        const char *value;
        const char *baseline;
        const char *valueHeader;
        const char *baselineHeader;
        QString scenario;
        QString baselineName;
        QString target;
        double maxRatio; // value / baseline must stay below (or at) it
        bool speedUp;    // print the ratio as baseline / value, the speed-up
    };

    // Prints one table of \a comparison and adds its lines of bench/run's table to \a results.
    void compare(const Comparison &comparison, QList<AmicorBench::Result> *results)
    {
        std::ostream &out = GetOutputStream();
        out << '\n'
            << QString::asprintf("%10s %18s %18s %10s", "persons", comparison.valueHeader, comparison.baselineHeader, "ratio")
                   .toStdString()
            << '\n';
        const std::map<long, double> &baselines = m_times[comparison.baseline];
        for (const auto &[size, value] : m_times[comparison.value]) {
            const auto baseline = baselines.find(size);
            if (baseline == baselines.end())
                continue;
            const double ratio = comparison.speedUp ? baseline->second / value : value / baseline->second;
            out << QString::asprintf(comparison.speedUp ? "%10ld %18.2f %18.2f %9.0fx" : "%10ld %18.2f %18.2f %9.2fx", size,
                                     value, baseline->second, ratio)
                       .toStdString()
                << '\n';

            AmicorBench::Result result;
            result.scenario = comparison.scenario;
            result.n = int(size);
            result.value = value;
            result.unit = QStringLiteral("ms");
            result.baseline = comparison.baselineName;
            result.baselineValue = baseline->second;
            result.target = comparison.target;
            const double limit = comparison.maxRatio * baseline->second;
            result.met = comparison.speedUp ? value < limit : value <= limit;
            results->append(result);
        }
    }

    std::map<std::string, std::map<long, double>> m_times; // benchmark -> persons -> cpu ms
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

    // The rules must find what the default rule finds, and the duplicates written differently.
    PersonsModel *rulesCheck = rulesModelOfSize(1000);
    const qsizetype byDefault = groupedSearch(rulesCheck).size();
    const qsizetype byRules = groupedSearch(rulesCheck, s_allRules).size();
    if (byDefault == 0 || byRules < 2 * byDefault) {
        std::fprintf(stderr, "all rules found %lld matches, the default rule %lld\n", qlonglong(byRules), qlonglong(byDefault));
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
