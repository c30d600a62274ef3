// SPDX-License-Identifier: LGPL-2.1-or-later
// MatchesSolver merging 1,000 groups of two persons in a persons model of 10,000 cards,
// from start() until the job has finished and the model has regrouped (the regrouping
// runs inside the merge store's signals), against the floor: the same 1,000 merge
// transactions (the next person number, then one INSERT per contact, committed) written
// with plain QSqlQuery statements into a database of the same schema in the same folder.
// The merges are also timed in a model of 2,000 persons: if the model's work per merge is
// constant, the time per merge does not grow with the number of rows.

#include <benchsupport.h>
#include <cardgenerator.h>
#include <datahome.h>

#include <match.h>
#include <matchessolver.h>
#include <personmanager.h>
#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <memory>

using namespace AmicorBench;
using Amicor::Match;
using Amicor::PersonsModel;

namespace
{

constexpr int Groups = 1000;

void clearTable(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("DELETE FROM persons")))
        qWarning("could not empty %s: %s", qPrintable(db.databaseName()), qPrintable(query.lastError().text()));
}

const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS contactIdIndex ON persons (contactId)",
    "CREATE INDEX IF NOT EXISTS personIdIndex ON persons (personId)",
};

QSqlDatabase openDatabase(const QString &connection, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        qWarning("could not open %s: %s", qPrintable(path), qPrintable(db.lastError().text()));
    for (const char *statement : schema)
        QSqlQuery(db).exec(QLatin1String(statement));
    return db;
}

// The floor: what one merge of two loose contacts writes, and nothing else.
double floorMerges(QSqlDatabase &db, const QList<QStringList> &groups)
{
    clearTable(db);
    QElapsedTimer timer;
    timer.start();
    for (const QStringList &group : groups) {
        QSqlQuery max(db);
        max.exec(QStringLiteral("SELECT MAX(personID) FROM persons"));
        const int person = max.next() ? max.value(0).toInt() + 1 : 0;
        max.finish();
        db.transaction();
        for (const QString &contact : group) {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO persons VALUES (?, ?)"));
            insert.addBindValue(contact);
            insert.addBindValue(QString::number(person));
            if (!insert.exec())
                qWarning("floor insert failed: %s", qPrintable(insert.lastError().text()));
        }
        db.commit();
    }
    return msecsSince(timer);
}

struct SolverRun {
    double elapsed = -1;
    QList<QStringList> groups; //!< the URIs merged, for the floor
};

// Pairs rows 0-1, s-(s+1), 2s-(2s+1), ...: the merges spread over the whole model.
SolverRun solverMerges(int persons)
{
    SolverRun run;
    auto model = std::make_unique<PersonsModel>();
    if (!model->isInitialized())
        waitFor(model.get(), &PersonsModel::modelInitialized, 600000);
    if (model->rowCount() != persons) {
        qWarning("the model has %d rows for %d cards", model->rowCount(), persons);
        return run;
    }
    const int stride = persons / Groups;
    QList<Match> matches;
    for (int g = 0; g < Groups; ++g) {
        const QModelIndex a = model->index(g * stride, 0);
        const QModelIndex b = model->index(g * stride + 1, 0);
        matches.append(Match({Match::NameMatch}, a, b));
        run.groups.append({a.data(PersonsModel::PersonUriRole).toString(), b.data(PersonsModel::PersonUriRole).toString()});
    }

    auto *solver = new Amicor::MatchesSolver(matches, model.get());
    QElapsedTimer timer;
    timer.start();
    solver->start();
    if (!waitFor(solver, &VxJob::finished, 600000)) {
        qWarning("the matches solver did not finish");
        return run;
    }
    run.elapsed = msecsSince(timer);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Regrouped: every pair is one person of two contacts.
    int merged = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        merged += model->rowCount(model->index(row, 0)) == 2;
    if (model->rowCount() != persons - Groups || merged != Groups)
        qWarning("after the merges: %d rows, %d persons of two contacts", model->rowCount(), merged);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    prepareEnvironment();
    // Before the application object, which reads the runtime folder.
    DataHome home;
    if (!home.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments(), {2000, 10000});
    QTextStream err(stderr);

    // The merge store on its default file; a second connection to it empties it between runs.
    PersonManager::instance();
    const QString storePath = home.dataPath() + QLatin1String("/amicor/persondb");
    QSqlDatabase store = openDatabase(QStringLiteral("benchReset"), storePath);
    QSqlDatabase floorDb = openDatabase(QStringLiteral("benchFloor"), home.dataPath() + QLatin1String("/amicor/floordb"));

    QHash<int, double> solverOf;
    for (const int size : options.sizes) {
        if (size < 2 * Groups) {
            qWarning("a model of %d persons is too small for %d groups of two", size, Groups);
            continue;
        }
        CardGenerator::Options generatorOptions;
        generatorOptions.count = size;
        const QString tree = CardGenerator(generatorOptions).cachedTree(options.cacheFolder);
        if (tree.isEmpty() || !home.useCards(tree))
            return 1;
        readTree(home.cardsPath());

        QList<double> solverTimes;
        QList<double> floorTimes;
        for (int round = 0; round <= options.runs; ++round) {
            clearTable(store);
            const SolverRun run = solverMerges(size);
            if (run.elapsed < 0)
                return 1;
            const double floor = floorMerges(floorDb, run.groups);
            if (round == 0)
                continue;
            solverTimes.append(run.elapsed);
            floorTimes.append(floor);
        }
        clearTable(store);

        const double solver = median(solverTimes);
        const double floor = median(floorTimes);
        err << "merges N=" << size << ": solver " << solver << " ms, floor " << floor << " ms" << Qt::endl;
        Result result;
        result.scenario = QStringLiteral("merges: 1,000 pairs, solver + regroup");
        result.n = size;
        result.value = solver;
        result.unit = QStringLiteral("ms");
        result.baseline = QStringLiteral("floor: plain QSqlQuery");
        result.baselineValue = floor;
        result.target = size >= 10000 ? QStringLiteral("<= 1.5x floor") : QString();
        result.met = solver <= 1.5 * floor;
        result.informative = size < 10000;
        report(result);
        solverOf.insert(size, solver);
    }

    if (solverOf.size() >= 2) {
        const QList<int> sizes = solverOf.keys();
        const int small = *std::min_element(sizes.cbegin(), sizes.cend());
        const int large = *std::max_element(sizes.cbegin(), sizes.cend());
        Result result;
        result.scenario = QStringLiteral("merges: growth with model rows");
        result.n = large;
        result.value = solverOf.value(large);
        result.unit = QStringLiteral("ms");
        result.baseline = QStringLiteral("same merges, %1 rows").arg(small);
        result.baselineValue = solverOf.value(small);
        result.target = QStringLiteral("<= 1.25x (constant per merge)");
        result.met = result.value <= 1.25 * result.baselineValue;
        report(result);
    }
    return 0;
}
