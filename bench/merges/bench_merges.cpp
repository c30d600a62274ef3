// SPDX-License-Identifier: LGPL-2.1-or-later
// MatchesSolver merging 1,000 groups of two persons in a persons model of 10,000 cards,
// from start() until the job has finished and the model has regrouped (the regrouping
// runs inside the merge store's signals), against the floor: the same 1,000 merge
// transactions (the next person number, then one INSERT per contact, committed) written
// with plain QSqlQuery statements into a database of the same schema in the same folder.
// The time the model spends in its handlers of the store's signals is also taken apart,
// per merge, in a model of 10,000 and one of 2,000 persons: if the model's work per merge
// is constant, it does not grow with the number of rows. Rounds alternate the sizes.

#include <benchmain.h>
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
    double modelWork = 0;     //!< in the model's handlers of the store's signals
    QList<QStringList> groups; //!< the URIs merged, for the floor
};

// Pairs rows 0-1, s-(s+1), 2s-(2s+1), ...: the merges spread over the whole model.
SolverRun solverMerges(int persons)
{
    SolverRun run;
    PersonManager *store = PersonManager::instance();
    // Slots run in the order of their connection: one before and one after the model's
    // own handlers time them.
    QElapsedTimer clock;
    clock.start();
    qint64 handlerStart = 0;
    qint64 handlerTime = 0;
    const auto before = [&] { handlerStart = clock.nsecsElapsed(); };
    const auto after = [&] { handlerTime += clock.nsecsElapsed() - handlerStart; };
    QObject context;
    QObject::connect(store, &PersonManager::contactAddedToPerson, &context, before);
    QObject::connect(store, &PersonManager::contactRemovedFromPerson, &context, before);
    auto model = std::make_unique<PersonsModel>();
    QObject::connect(store, &PersonManager::contactAddedToPerson, &context, after);
    QObject::connect(store, &PersonManager::contactRemovedFromPerson, &context, after);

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
    handlerTime = 0;
    solver->start();
    if (!waitFor(solver, &VxJob::finished, 600000)) {
        qWarning("the matches solver did not finish");
        return run;
    }
    run.elapsed = msecsSince(timer);
    run.modelWork = double(handlerTime) / 1e6;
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

int run(DataHome &home, const Options &options, QTextStream &err)
{

    // The merge store on its default file; a second connection to it empties it between runs.
    PersonManager::instance();
    const QString storePath = home.dataPath() + QLatin1String("/amicor/persondb");
    QSqlDatabase store = openDatabase(QStringLiteral("benchReset"), storePath);
    QSqlDatabase floorDb = openDatabase(QStringLiteral("benchFloor"), home.dataPath() + QLatin1String("/amicor/floordb"));

    struct Size {
        int persons = 0;
        QString tree;
        QList<double> solver;
        QList<double> floor;
        QList<double> modelWork;
    };
    QList<Size> sizes;
    for (const int persons : options.sizes) {
        if (persons < 2 * Groups) {
            qWarning("a model of %d persons is too small for %d groups of two", persons, Groups);
            continue;
        }
        CardGenerator::Options generatorOptions;
        generatorOptions.count = persons;
        Size size;
        size.persons = persons;
        size.tree = CardGenerator(generatorOptions).cachedTree(options.cacheFolder);
        if (size.tree.isEmpty())
            return 1;
        readTree(size.tree);
        sizes.append(size);
    }

    for (int round = 0; round <= options.runs; ++round) {
        for (Size &size : sizes) {
            if (!home.useCards(size.tree))
                return 1;
            clearTable(store);
            const SolverRun run = solverMerges(size.persons);
            if (run.elapsed < 0)
                return 1;
            const double floor = floorMerges(floorDb, run.groups);
            if (round == 0)
                continue;
            size.solver.append(run.elapsed);
            size.floor.append(floor);
            size.modelWork.append(run.modelWork);
        }
    }
    clearTable(store);

    for (const Size &size : std::as_const(sizes)) {
        const double solver = median(size.solver);
        const double floor = median(size.floor);
        err << "merges N=" << size.persons << ": solver " << solver << " ms, floor " << floor << " ms, model handlers "
            << median(size.modelWork) << " ms" << Qt::endl;
        Result result;
        result.scenario = QStringLiteral("merges: 1,000 pairs, solver + regroup");
        result.n = size.persons;
        result.value = solver;
        result.unit = QStringLiteral("ms");
        result.baseline = QStringLiteral("floor: plain QSqlQuery");
        result.baselineValue = floor;
        result.target = size.persons >= 10000 ? QStringLiteral("<= 1.5x floor") : QString();
        result.met = solver <= 1.5 * floor;
        result.informative = size.persons < 10000;
        report(result);
    }

    if (sizes.size() >= 2) {
        const Size &small = sizes.constFirst();
        const Size &large = sizes.constLast();
        Result result;
        result.scenario = QStringLiteral("merges: model work per merge");
        result.n = large.persons;
        result.value = median(large.modelWork) * 1000 / Groups;
        result.unit = QStringLiteral("us");
        result.baseline = QStringLiteral("same at %1 rows").arg(small.persons);
        result.baselineValue = median(small.modelWork) * 1000 / Groups;
        result.target = QStringLiteral("<= 1.25x (constant)");
        result.met = result.value <= 1.25 * result.baselineValue;
        report(result);
    }
    return 0;
}

int main(int argc, char **argv)
{
    return runBenchmark(argc, argv, {2000, 10000}, run);
}
