// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fakedatasource.h"
#include "otherwriter.h"

#include <global.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringListModel>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Amicor;

namespace
{
using Role = PersonsModel::Role;

// Each person row as "person URI[display names of its contact rows]".
QStringList describe(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex person = model.index(row, 0);
        QStringList children;
        for (int child = 0; child < model.rowCount(person); ++child)
            children.append(model.index(child, 0, person).data().toString());
        rows.append(person.data(PersonsModel::PersonUriRole).toString() + QLatin1Char('[')
                    + children.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    return rows;
}

// The model's notifications in order: "insert 3" is person row 3, "insert 3/1" contact row 1
// of person row 3; likewise "remove" and "change". Resets, moves and layout changes must
// never happen and are logged as such.
class NotificationLog : public QObject
{
public:
    // Only what happens after construction is logged, so the tests build the log after the model
    // has loaded its first rows. Each lambda uses this object as its context, so the connections
    // end with the log.
    explicit NotificationLog(QAbstractItemModel *model)
    {
        // Turns a row range into text. Rows 2 to 2 without a parent give "2", rows 1 to 3 give
        // "1-3", and row 1 below person row 0 gives "0/1".
        const auto rows = [](const QModelIndex &parent, int first, int last) {
            QString text = first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last);
            return parent.isValid() ? QString::number(parent.row()) + QLatin1Char('/') + text : text;
        };
        connect(model, &QAbstractItemModel::rowsInserted, this, [=](const QModelIndex &parent, int first, int last) {
            entries.append(QLatin1String("insert ") + rows(parent, first, last));
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [=](const QModelIndex &parent, int first, int last) {
            entries.append(QLatin1String("remove ") + rows(parent, first, last));
        });
        // A plain "change" entry stands for a signal with no role list, which in Qt means that all
        // roles may have changed, and for column 0 only. Anything narrower or wider gets a suffix,
        // so it cannot equal an expected entry.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [=](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                    QString entry = QLatin1String("change ") + rows(topLeft.parent(), topLeft.row(), bottomRight.row());
                    if (!roles.isEmpty() || topLeft.column() != 0 || bottomRight.column() != 0)
                        entry += QLatin1String(" (roles or columns)");
                    entries.append(entry);
                });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { entries.append(QStringLiteral("reset")); });
        connect(model, &QAbstractItemModel::rowsMoved, this, [this] { entries.append(QStringLiteral("move")); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { entries.append(QStringLiteral("layout")); });
    }

    // Entries accumulate and are never cleared, so a comparison covers everything since
    // construction. changesOfAnotherProcess() relies on that when it stores the whole log after
    // each step.
    QStringList entries;
};

// Every row is found by its person URI.
bool rowsAreFoundByUri(const PersonsModel &model)
{
    // The check goes from row to URI and back to the index. It also fails when two rows carry the
    // same URI, because the lookup can return only one of them.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString uri = model.index(row, 0).data(PersonsModel::PersonUriRole).toString();
        if (model.indexForPersonUri(uri) != model.index(row, 0))
            return false;
    }
    return true;
}

// The rows the persons model should have, as a plain list that follows the same monitor and
// merge-store signals: a contact joins its person's row or starts one at the end, a person
// goes with its last contact, an unmerged contact starts a row of its own at the end.
class ReferenceRows : public QObject
{
public:
    // One expected top-level row. The uri is the person's URI for a merged contact and the
    // contact's own URI for a loose one; contacts are in child row order, and a row left without
    // contacts is dropped by take().
    struct Person {
        QString uri;
        QStringList contacts;
    };

    // Every loaded URI starts as a loose row of its own and personOf starts empty, so the store
    // must hold no merges of these contacts yet. The order of the list has to be the order in
    // which the model loads them.
    ReferenceRows(FakeMonitor *monitor, const QStringList &loaded)
    {
        for (const QString &uri : loaded)
            rows.append({uri, {uri}});
        connect(monitor, &AllContactsMonitor::contactAdded, this, [this](const QString &uri) { add(uri); });
        // Only the row entry goes; personOf keeps the contact's person. A contact that is removed
        // and added again therefore returns to its person, at the end of the contacts there.
        connect(monitor, &AllContactsMonitor::contactRemoved, this, [this](const QString &uri) {
            take(personUriOf(uri), uri);
        });
        PersonManager *store = PersonManager::instance();
        connect(store, &PersonManager::contactAddedToPerson, this, [this](const QString &uri, const QString &personUri) {
            const QString old = personUriOf(uri);
            personOf.insert(uri, personUri);
            if (take(old, uri))
                add(uri);
        });
        // The contact gets a new row at the end even if it was loose before: for a loose contact
        // the old URI is its own, so its row is taken out and appended again. An unloaded contact
        // only loses its mapping.
        connect(store, &PersonManager::contactRemovedFromPerson, this, [this](const QString &uri) {
            const QString old = personUriOf(uri);
            personOf.remove(uri);
            if (take(old, uri))
                rows.append({uri, {uri}});
        });
    }

    // A plain linear search that gives -1 for a URI without a row. It stays this simple because it
    // is the yardstick for the model's indexForPersonUri().
    int rowOf(const QString &personUri) const
    {
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row).uri == personUri)
                return row;
        }
        return -1;
    }

    // The URIs come in row order and then contact order, not in hash order. The random picks index
    // into this list, so a fixed order is what makes a seed repeat the same run.
    QStringList loaded() const
    {
        QStringList uris;
        for (const Person &person : rows)
            uris.append(person.contacts);
        return uris;
    }

    QStringList describe() const
    {
        QStringList described;
        for (const Person &person : rows)
            described.append(person.uri + QLatin1Char('[') + person.contacts.join(QLatin1Char(',')) + QLatin1Char(']'));
        return described;
    }

    QList<Person> rows;

private:
    // A contact without an entry in personOf is loose, and its row then carries the contact's own
    // URI.
    QString personUriOf(const QString &uri) const { return personOf.value(uri, uri); }

    // The row is chosen through personOf, so a caller that moves a contact has to update the
    // mapping first. A person without a row gets one at the end, and further contacts are appended
    // in order of arrival.
    void add(const QString &uri)
    {
        const int row = rowOf(personUriOf(uri));
        if (row < 0)
            rows.append({personUriOf(uri), {uri}});
        else
            rows[row].contacts.append(uri);
    }

    // Returns false and changes nothing when the person has no row or the contact is not in it,
    // which is how the callers recognise an unloaded contact. The row goes with its last contact,
    // so row numbers found earlier may be stale afterwards.
    bool take(const QString &personUri, const QString &uri)
    {
        const int row = rowOf(personUri);
        if (row < 0 || !rows[row].contacts.removeOne(uri))
            return false;
        if (rows.at(row).contacts.isEmpty())
            rows.removeAt(row);
        return true;
    }

    // Maps a contact to its person for merges seen since construction, whether or not the contact
    // is loaded. Loose contacts have no entry.
    QHash<QString, QString> personOf;
};
} // namespace

// The test cases share one PersonManager and its file, so each starts from the clean state made by
// init(). Most install sources, merge contacts and then build the model, in that order, so that
// the first load already sees both; the later steps then exercise the live signals.
class PersonsModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Test mode sends the standard paths to separate test locations, so nothing is read from
        // or written to the user's own data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The model reaches the store through instance(): point that at a file of our own first.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        // With autoloading off, the only sources are those a test installs, and plugins present on
        // the machine cannot add rows.
        PersonPluginManager::setAutoloadDataSourcePlugins(false);
    }

    // QtTest calls this before every test function and every data row. changesOfAnotherProcess()
    // also calls it by hand between its two runs.
    void init()
    {
        // Through the store, so that it knows the file is empty again.
        PersonManager *store = PersonManager::instance();
        // The list of persons is taken before the loop, as each unmerge changes the store. A
        // person occurs there once for each of its contacts; uniqueKeys() names it once, and
        // unmerging by the person's URI dissolves it as a whole.
        const QStringList persons = store->allPersons().uniqueKeys();
        for (const QString &person : persons)
            QVERIFY(store->unmergeContact(person));
        QVERIFY(store->allPersons().isEmpty());
        // The store never hands a number out twice; each row counts from 1, as on a new file.
        {
            // A connection name of its own keeps this access apart from the other connections of
            // the process. The inner block makes the database handle and the query go out of scope
            // before removeDatabase(), which otherwise warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("numbering"));
            db.setDatabaseName(store->databasePath());
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("DELETE FROM personNumbers"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("numbering"));
        m_contacts.clear();
        m_sources.clear();
    }

    void cleanup()
    {
        // Leaves the manager without sources, so a test that installs none, such as roleNames(),
        // does not see those of the test before it.
        PersonPluginManager::setDataSourcePlugins({});
    }

    void loadPutsMergedPersonsFirst()
    {
        // The seven contacts are given out of order and the two persons a+b and d+e span both
        // sources, so neither source order nor insertion order could produce the expected rows. No
        // source has m, n or o.
        installSources({"one:a,c,z,e", "two:b,d,y"});
        merge({"a+b", "d+e+m", "n+o"});

        PersonsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        const QStringList rows = describe(model);
        QCOMPARE(rows.size(), 5);
        // Merged persons in no particular order, their contacts by URI; then loose contacts by URI.
        QCOMPARE(QSet<QString>(rows.cbegin(), rows.cbegin() + 2), (QSet<QString>{"amicor://1[a,b]", "amicor://2[d,e]"}));
        QCOMPARE(rows.mid(2), (QStringList{"c[c]", "y[y]", "z[z]"}));
        // A person none of whose contacts is loaded has no row.
        QVERIFY(!model.indexForPersonUri(QStringLiteral("amicor://3")).isValid());
        QVERIFY(rowsAreFoundByUri(model));
    }

    void theLaterSourceWinsAUri()
    {
        installSources({"one:s", "two:s"});
        // The sources are installed through a hash, so their order does not follow the specs. The
        // test asks the manager for the order and expects the contact of the last source, for
        // example the single row "s[two:s]" if "two" is last.
        const QList<BasePersonsDataSource *> order = PersonPluginManager::dataSourcePlugins();
        const QString later = order.constLast()->sourceIdentifier();

        PersonsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(describe(model), QStringList{"s[" + later + ":s]"});
    }

    // Each row gives the sources and merges present before the model is built, the steps for
    // run(), and then what the steps must produce: the exact notifications, the final rows and the
    // warnings.
    void liveUpdates_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("merges");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("notifications");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("warnings");

        QTest::newRow("a new contact is appended")
            << QStringList{"one:a,b"} << QStringList{} << QStringList{"add one c"} << QStringList{"insert 2"}
            << QStringList{"a[a]", "b[b]", "c[c]"} << QStringList{};
        QTest::newRow("a new contact joins its loaded person")
            << QStringList{"one:a,c"} << QStringList{"a+b"} << QStringList{"add one b"}
            << QStringList{"insert 0/1", "change 0"} << QStringList{"amicor://1[a,b]", "c[c]"} << QStringList{};
        // The person appears together with its first contact, so there is one "insert 1" and no
        // separate insert for the contact below it. Live contacts keep the order of arrival, hence
        // [b,a] and not the sorted order of a first load.
        QTest::newRow("a person none of whose contacts was loaded starts with the first")
            << QStringList{"one:c"} << QStringList{"a+b"} << QStringList{"add one b", "add one a"}
            << QStringList{"insert 1", "insert 1/1", "change 1"} << QStringList{"c[c]", "amicor://1[b,a]"}
            << QStringList{};
        // The row count must stay as it is, so the second announcement is treated as a change of
        // the existing contact. The two spaces in the warning belong to the text that has to
        // match.
        QTest::newRow("a known contact added again is a change")
            << QStringList{"one:a,b"} << QStringList{} << QStringList{"add one a"}
            << QStringList{"change 0/0", "change 0"} << QStringList{"a[a]", "b[b]"}
            << QStringList{R"(Source emitted contactAdded for a contact we already know about  "a")"};
        // The "b*" comes from run(), which renames the contact before it announces the change. It
        // shows that the rows give the contact's current data.
        QTest::newRow("a change notifies the contact and its person")
            << QStringList{"one:a,b,c"} << QStringList{"a+b"} << QStringList{"change one b"}
            << QStringList{"change 0/1", "change 0"} << QStringList{"amicor://1[a,b*]", "c[c]"} << QStringList{};
        QTest::newRow("removing one of two contacts")
            << QStringList{"one:a,b,c"} << QStringList{"a+b"} << QStringList{"remove one a"}
            << QStringList{"remove 0/0", "change 0"} << QStringList{"amicor://1[b]", "c[c]"} << QStringList{};
        // The contact row goes first and its empty person row second, each with a notification of
        // its own.
        QTest::newRow("removing the last contact removes the person")
            << QStringList{"one:a,b"} << QStringList{} << QStringList{"remove one a"}
            << QStringList{"remove 0/0", "remove 0"} << QStringList{"b[b]"} << QStringList{};
        QTest::newRow("a removed contact comes back to its person")
            << QStringList{"one:a,b,c"} << QStringList{"a+b"} << QStringList{"remove one a", "add one a"}
            << QStringList{"remove 0/0", "change 0", "insert 0/1", "change 0"}
            << QStringList{"amicor://1[b,a]", "c[c]"} << QStringList{};
        QTest::newRow("contacts of two sources")
            << QStringList{"one:a,c", "two:b"} << QStringList{"a+b"} << QStringList{"remove two b"}
            << QStringList{"remove 0/1", "change 0"} << QStringList{"amicor://1[a]", "c[c]"} << QStringList{};
        // Contact a leaves row 0 and the new person is appended as row 2, after b and c. Then b
        // leaves, now row 0 itself, which moves the person up to row 1, where b joins as its
        // second contact.
        QTest::newRow("merging two loose contacts")
            << QStringList{"one:a,b,c"} << QStringList{} << QStringList{"merge a b"}
            << QStringList{"remove 0/0", "remove 0", "insert 2", "remove 0/0", "remove 0", "insert 1/1", "change 1"}
            << QStringList{"c[c]", "amicor://1[a,b]"} << QStringList{};
        QTest::newRow("merging a contact into a person")
            << QStringList{"one:a,b,c"} << QStringList{"a+b"} << QStringList{"merge amicor://1 c"}
            << QStringList{"remove 1/0", "remove 1", "insert 0/2", "change 0"} << QStringList{"amicor://1[a,b,c]"}
            << QStringList{};
        // Contacts do not go straight from one person to the other: each first leaves person 2 and
        // becomes a loose row at the end, and only then joins person 1. The row numbers shift at
        // every step.
        QTest::newRow("merging two persons moves the contacts over")
            << QStringList{"one:a,b,c,d"} << QStringList{"a+b"} << QStringList{"merge c d", "merge amicor://1 amicor://2"}
            << QStringList{// c and d become person 2
                           "remove 1/0", "remove 1", "insert 2", "remove 1/0", "remove 1", "insert 1/1", "change 1",
                           // both leave person 2 ...
                           "remove 1/0", "change 1", "insert 2", "remove 1/0", "remove 1", "insert 2",
                           // ... and join person 1
                           "remove 1/0", "remove 1", "insert 0/2", "change 0", "remove 1/0", "remove 1", "insert 0/3",
                           "change 0"}
            << QStringList{"amicor://1[a,b,c,d]"} << QStringList{};
        // Person 1 keeps its URI and its row with a single contact left; it does not turn into the
        // loose contact b.
        QTest::newRow("unmerging one of two contacts")
            << QStringList{"one:a,b,c"} << QStringList{"a+b"} << QStringList{"unmerge a"}
            << QStringList{"remove 0/0", "change 0", "insert 2"} << QStringList{"amicor://1[b]", "c[c]", "a[a]"}
            << QStringList{};
        QTest::newRow("unmerging a person dissolves it")
            << QStringList{"one:a,b,c"} << QStringList{"a+b"} << QStringList{"unmerge amicor://1"}
            << QStringList{"remove 0/0", "change 0", "insert 2", "remove 0/0", "remove 0", "insert 2"}
            << QStringList{"c[c]", "a[a]", "b[b]"} << QStringList{};
        // The unmerge counts as leaving a person even though there was none, so the row is removed
        // and inserted again at the end.
        QTest::newRow("unmerging a loose contact moves it to the end")
            << QStringList{"one:a,b"} << QStringList{} << QStringList{"unmerge a"}
            << QStringList{"remove 0/0", "remove 0", "insert 1"} << QStringList{"b[b]", "a[a]"} << QStringList{};
        // The merge itself gives no notification, as neither contact has a row. Its effect shows
        // once a is added and starts a row under the person's URI instead of its own.
        QTest::newRow("merging contacts not loaded only remembers the person")
            << QStringList{"one:c"} << QStringList{} << QStringList{"merge a b", "add one a"}
            << QStringList{"insert 1"} << QStringList{"c[c]", "amicor://1[a]"} << QStringList{};
        QTest::newRow("unmerging a contact not loaded forgets its person")
            << QStringList{"one:c"} << QStringList{"a+b"} << QStringList{"unmerge a", "add one a"}
            << QStringList{"insert 1"} << QStringList{"c[c]", "a[a]"} << QStringList{};
        // All seven notifications but the last two belong to a: it leaves person 1, is loose for a
        // moment and then starts the row of person 2. The move of b is silent, but it is
        // remembered, so b joins person 2 when it is added.
        QTest::newRow("moving an unloaded contact of a loaded person touches no row of it")
            << QStringList{"one:a"} << QStringList{"a+b", "y+z"} << QStringList{"merge amicor://2 amicor://1", "add one b"}
            << QStringList{"remove 0/0", "remove 0", "insert 0", "remove 0/0", "remove 0", "insert 0", "insert 0/1",
                           "change 0"}
            << QStringList{"amicor://2[a,b]"} << QStringList{};
        QTest::newRow("events for unknown contacts change nothing")
            << QStringList{"one:a"} << QStringList{} << QStringList{"change one x", "remove one x"} << QStringList{}
            << QStringList{"a[a]"}
            << QStringList{R"(Source emitted contactChanged for a contact we don't know about "x")",
                           R"(Source emitted contactRemoved for a contact we don't know about "x")"};
        // Contact b has a person with a row, but no row itself. Its change and its removal each
        // give a warning, while the unmerge passes without warning or notification.
        QTest::newRow("events for an unloaded contact of a loaded person change nothing")
            << QStringList{"one:a"} << QStringList{"a+b"} << QStringList{"change one b", "remove one b", "unmerge b"}
            << QStringList{} << QStringList{"amicor://1[a]"}
            << QStringList{"contact not part of the metacontact",
                           R"(Source emitted contactRemoved for a contact we don't know about "b")"};
        QTest::newRow("a contact added without an object is ignored")
            << QStringList{"one:a"} << QStringList{} << QStringList{"add-null one x"} << QStringList{}
            << QStringList{"a[a]"} << QStringList{R"(Source emitted contactAdded without a contact for "x")"};
    }

    void liveUpdates()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, merges);
        QFETCH(QStringList, script);
        QFETCH(QStringList, notifications);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, warnings);

        installSources(sources);
        merge(merges);
        PersonsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Built after the model, so the rows of the first load are not part of the expected
        // notifications.
        const NotificationLog log(&model);

        // From here on a warning fails the test unless it was announced with ignoreMessage(), and
        // an announced warning that does not arrive fails it as well. The warnings column is
        // therefore an exact list.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        for (const QString &warning : std::as_const(warnings))
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        for (const QString &step : std::as_const(script))
            run(step);

        QCOMPARE(log.entries, notifications);
        QCOMPARE(describe(model), rows);
        QVERIFY(rowsAreFoundByUri(model));
    }

    // Merges and unmerges that another program makes in the shared file regroup the rows
    // exactly as the same steps made here do.
    void changesOfAnotherProcess_data()
    {
        // The numbers in the scripts follow from the merges before them. In the last row c+d is
        // person 1, so "merge a b" makes person 2, which the next step dissolves; "merge x y"
        // makes person 1 without any loaded contact.
        QTest::addColumn<QStringList>("merges");
        QTest::addColumn<QStringList>("script");

        QTest::newRow("merging two loose contacts") << QStringList{} << QStringList{"merge a b"};
        QTest::newRow("merging a contact into a person") << QStringList{"a+b"} << QStringList{"merge amicor://1 c"};
        QTest::newRow("merging two persons") << QStringList{"a+b", "c+d"} << QStringList{"merge amicor://1 amicor://2"};
        QTest::newRow("unmerging one of two contacts") << QStringList{"a+b"} << QStringList{"unmerge a"};
        QTest::newRow("unmerging a person") << QStringList{"a+b+c"} << QStringList{"unmerge amicor://1"};
        QTest::newRow("merging contacts not loaded") << QStringList{} << QStringList{"merge x y", "merge amicor://1 a"};
        QTest::newRow("a merge, then its unmerge") << QStringList{"c+d"} << QStringList{"merge a b", "unmerge amicor://2"};
    }

    void changesOfAnotherProcess()
    {
        QFETCH(QStringList, merges);
        QFETCH(QStringList, script);

        // Here first, for the rows and notifications to expect after each step.
        QList<QStringList> expectedNotifications;
        QStringList expectedRows;
        {
            // This first run has a scope of its own so that its model is gone before cleanup() and
            // init() take away the sources and dissolve the persons.
            installSources({"one:a,b,c,d,e"});
            merge(merges);
            PersonsModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            const NotificationLog log(&model);
            for (const QString &step : std::as_const(script)) {
                run(step);
                // Stores a copy of the whole log so far, not just the entries of this step, to
                // match the log of the second run, which is not cleared either.
                expectedNotifications.append(log.entries);
            }
            expectedRows = describe(model);
        }
        // Both runs must start from the same empty store and the same numbering, as the scripts
        // and the expected rows name persons by number.
        cleanup();
        init();

        installSources({"one:a,b,c,d,e"});
        merge(merges);
        PersonsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const NotificationLog log(&model);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const QString database = m_dir.filePath(QStringLiteral("persondb"));
        for (qsizetype i = 0; i < script.size(); ++i) {
            QString why;
            // The step is handed over as words, so "merge a b" becomes "merge", "a" and "b". When
            // it fails, the helper's explanation becomes the failure message.
            QVERIFY2(changeInAnotherProcess(database, script.at(i).split(QLatin1Char(' ')), &why), qPrintable(why));
            // The other process changes the file and this one learns of it later, so the
            // comparison is repeated while events are processed, for up to 10 seconds. Waiting
            // after each step keeps two steps from being picked up together, which could change
            // the notifications.
            QTRY_COMPARE_WITH_TIMEOUT(log.entries, expectedNotifications.at(i), 10000);
        }
        QCOMPARE(describe(model), expectedRows);
        QVERIFY(rowsAreFoundByUri(model));
    }

    // Long random runs of removals, merges, unmerges and additions, shrinking the model first
    // and growing it again: rows must come and go exactly as in a plain list, and every
    // person must stay findable by its URI while rows below and above it come and go.
    void randomChurnKeepsRowsAndLookups_data()
    {
        // The seeds are fixed, so a failing run can be repeated. The large rows exercise lookups
        // while many rows shift; the small one, with 4 contacts over 300 steps, keeps returning to
        // the cases around an empty model.
        QTest::addColumn<int>("contacts");
        QTest::addColumn<uint>("seed");
        QTest::addColumn<int>("steps");

        QTest::newRow("a few hundred rows") << 300 << 1u << 700;
        QTest::newRow("a few hundred rows, another run") << 250 << 7u << 700;
        QTest::newRow("a handful of rows, often empty") << 4 << 3u << 300;
    }

    void randomChurnKeepsRowsAndLookups()
    {
        QFETCH(int, contacts);
        QFETCH(uint, seed);
        QFETCH(int, steps);

        QStringList pool;
        // The numbers are padded to four digits because the model loads loose contacts sorted by
        // URI while ReferenceRows takes them in pool order. Without padding "c10" would sort
        // before "c2" and the first comparison would fail.
        for (int i = 0; i < contacts; ++i)
            pool.append(QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0')));
        installSources({QLatin1String("one:") + pool.join(QLatin1Char(','))});
        PersonsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        FakeMonitor *monitor = m_sources.value("one")->monitor();
        // Created before the first step, while the model still has one loose row for each contact,
        // which is the state that ReferenceRows assumes.
        ReferenceRows reference(monitor, pool);
        QCOMPARE(describe(model), reference.describe());

        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QRandomGenerator random(seed);
        // The list must not be empty. The branches below ensure that, because an empty model leads
        // to an addition.
        const auto pick = [&random](const QStringList &list) { return list.at(random.bounded(int(list.size()))); };
        // Collects every URI that has ever had a row, starting with the loose contacts. Those
        // without a row after a step must no longer be found by the model.
        QSet<QString> personsSeen(pool.cbegin(), pool.cend());
        QList<QModelIndex> changed;
        connect(&model, &QAbstractItemModel::dataChanged, &model,
                [&changed](const QModelIndex &topLeft) { changed.append(topLeft); });
        int fresh = 0;

        for (int step = 0; step < steps; ++step) {
            // In the first half 15 of 100 throws add and 35 remove; in the second half 45 add and
            // 15 remove. Merges take 35 and then 25 throws, unmerges 10 and changes 5.
            const bool shrinking = step < steps / 2;
            const int dice = random.bounded(100);
            // A snapshot taken before the step. The reference follows the signals while the step
            // runs, so the picks must not read from its live rows.
            const QStringList loaded = reference.loaded();
            QStringList rowUris;
            for (const ReferenceRows::Person &person : reference.rows)
                rowUris.append(person.uri);
            QString what;

            if (loaded.isEmpty() || dice < (shrinking ? 15 : 45)) {
                QStringList absent;
                for (const QString &uri : std::as_const(pool)) {
                    if (!loaded.contains(uri))
                        absent.append(uri);
                }
                // Three times out of four an absent contact comes back, which may still belong to
                // a person and then rejoins it. Otherwise, or when nothing is absent, a new
                // contact such as "n1" appears, and it joins the pool so that it can return later
                // too.
                const QString uri = absent.isEmpty() || random.bounded(4) == 0
                    ? QStringLiteral("n%1").arg(++fresh)
                    : pick(absent);
                if (!pool.contains(uri))
                    pool.append(uri);
                what = QLatin1String("add ") + uri;
                monitor->add(uri, fakeContact({{AbstractContact::NameProperty, uri}}));
            } else if (dice < (shrinking ? 50 : 60)) {
                const QString uri = pick(loaded);
                what = QLatin1String("remove ") + uri;
                monitor->remove(uri);
            } else if (dice < 85 && rowUris.size() >= 2) {
                QStringList group;
                // Merges two or three rows, but never more than there are. With two rows and a
                // draw of three the size is 2; without that limit the loop below would never find
                // a third distinct URI.
                const int size = std::min(int(rowUris.size()), 2 + int(random.bounded(2)));
                while (group.size() < size) {
                    const QString uri = pick(rowUris);
                    if (!group.contains(uri))
                        group.append(uri);
                }
                what = QLatin1String("merge ") + group.join(QLatin1Char(' '));
                QVERIFY2(!PersonManager::instance()->mergeContacts(group).isEmpty(), qPrintable(what));
            } else if (dice < 95) {
                // The reference points into the live rows, which the unmerge changes through the
                // store's signals. The URI is therefore copied before the call, and the row is not
                // used after it. This branch also takes the merge throws when fewer than two rows
                // exist.
                const ReferenceRows::Person &person = reference.rows.at(random.bounded(int(reference.rows.size())));
                const bool whole = isPersonUri(person.uri) && random.bounded(2) == 0;
                const QString uri = whole ? person.uri : pick(person.contacts);
                what = QLatin1String("unmerge ") + uri;
                QVERIFY2(PersonManager::instance()->unmergeContact(uri), qPrintable(what));
            } else {
                const QString uri = pick(loaded);
                what = QLatin1String("change ") + uri;
                // Drops the indexes gathered in earlier steps; they may no longer be valid, as
                // rows have come and gone since.
                changed.clear();
                monitor->change(uri);
                // The contact row first, then its person row.
                QCOMPARE(changed.size(), 2);
                QCOMPARE(changed.at(0).data().toString(), uri);
                QCOMPARE(changed.at(1), changed.at(0).parent());
                // A loaded contact is in exactly one row of the reference, so the first match is
                // its owner. The parent index in the signal must point to that same row.
                const auto owns = [&uri](const ReferenceRows::Person &person) { return person.contacts.contains(uri); };
                const auto owner = std::find_if(reference.rows.cbegin(), reference.rows.cend(), owns);
                QCOMPARE(changed.at(1).row(), int(owner - reference.rows.cbegin()));
            }

            // Compared right after the step without running the event loop, so the model has to
            // apply each change within the signal itself.
            const QStringList expected = reference.describe();
            QVERIFY2(describe(model) == expected, qPrintable(QStringLiteral("after step %1, %2").arg(step).arg(what)));
            // The lookup is checked for every row after every step, not only for those touched,
            // because a removal moves up all rows below it and their URIs must lead to the new
            // positions.
            for (int row = 0; row < reference.rows.size(); ++row) {
                const QString &uri = reference.rows.at(row).uri;
                personsSeen.insert(uri);
                QVERIFY2(model.indexForPersonUri(uri) == model.index(row, 0), qPrintable(what + QLatin1Char(' ') + uri));
            }
            for (const QString &uri : std::as_const(personsSeen)) {
                if (reference.rowOf(uri) < 0)
                    QVERIFY2(!model.indexForPersonUri(uri).isValid(), qPrintable(what + QLatin1Char(' ') + uri));
            }
        }
    }

    // The emitted column lists the arguments of all expected modelInitialized signals: one true if
    // every source succeeded, one false if any failed, and nothing if there are no sources.
    void initialisation_data()
    {
        QTest::addColumn<QStringList>("sources"); // when each source completes its fetch, and how
        QTest::addColumn<int>("extraCompletions");
        QTest::addColumn<QVariantList>("emitted");

        QTest::newRow("no sources") << QStringList{} << 0 << QVariantList{};
        QTest::newRow("all complete before the model") << QStringList{"now:ok", "now:ok"} << 0 << QVariantList{true};
        QTest::newRow("one of two failed") << QStringList{"now:ok", "now:fail"} << 0 << QVariantList{false};
        QTest::newRow("one completes later") << QStringList{"now:ok", "later:ok"} << 0 << QVariantList{true};
        QTest::newRow("a later failure") << QStringList{"later:fail", "now:ok"} << 0 << QVariantList{false};
        QTest::newRow("extra completions announce nothing") << QStringList{"later:ok"} << 2 << QVariantList{true};
    }

    void initialisation()
    {
        QFETCH(QStringList, sources);
        QFETCH(int, extraCompletions);
        QFETCH(QVariantList, emitted);

        QHash<QString, BasePersonsDataSource *> table;
        QList<std::pair<FakeDataSource *, bool>> later;
        // An entry such as "later:fail" becomes a source that has not completed yet, kept together
        // with the result it will report. Each source has one contact with a URI of its own,
        // "s0:/c", "s1:/c" and so on, so the row count equals the number of sources.
        for (int i = 0; i < sources.size(); ++i) {
            const QString id = QStringLiteral("s%1").arg(i);
            const bool now = sources.at(i).startsWith(QLatin1String("now"));
            const bool ok = sources.at(i).endsWith(QLatin1String("ok"));
            auto *source = new FakeDataSource(id, now, ok);
            source->initialContacts.insert(id + QLatin1String(":/c"), fakeContact({}));
            table.insert(id, source);
            if (!now)
                later.append({source, ok});
        }
        PersonPluginManager::setDataSourcePlugins(table);

        PersonsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy spy(&model, &PersonsModel::modelInitialized);
        // The rows are there at once, the announcement comes from the event loop.
        QCOMPARE(model.rowCount(), int(sources.size()));
        QVERIFY(!model.isInitialized());

        QCoreApplication::processEvents();
        // After one round of events the model is initialised only if no source is still pending
        // and there is at least one source.
        QCOMPARE(model.isInitialized(), later.isEmpty() && !sources.isEmpty());
        for (const auto &[source, ok] : std::as_const(later)) {
            // The loop runs once more than the number of extras: with 2 extra completions the
            // source reports three times, and the signal must still come only once.
            for (int i = 0; i <= extraCompletions; ++i)
                source->monitor()->completeFetch(ok);
        }
        QCoreApplication::processEvents();

        QVariantList arguments;
        for (const QList<QVariant> &emission : std::as_const(spy))
            arguments.append(emission.value(0));
        QCOMPARE(arguments, emitted);
        // A failed source still ends the initialisation: isInitialized() becomes true with either
        // result, and only the signal's argument tells them apart.
        QCOMPARE(model.isInitialized(), !emitted.isEmpty());
        QCOMPARE(model.property("isInitialized").toBool(), model.isInitialized());
    }

    void treeShapeAndRoles()
    {
        // Gives person 1 with the contacts a and b in row 0, and the loose contact c in row 1 with
        // one child. The properties are set before the merge and the model, so no change has to be
        // announced.
        installSources({"one:a,b,c"});
        static_cast<FakeContact *>(m_contacts.value("a").data())->setProperty(AbstractContact::PhoneNumberProperty, "123");
        static_cast<FakeContact *>(m_contacts.value("a").data())->setProperty(AbstractContact::GroupsProperty, QStringList{"g1"});
        static_cast<FakeContact *>(m_contacts.value("b").data())->setProperty(AbstractContact::GroupsProperty, QStringList{"g2", "g1"});
        merge({"a+b"});
        PersonsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        const QModelIndex person = model.index(0, 0);
        const QModelIndex second = model.index(1, 0, person);
        const QModelIndex loose = model.index(1, 0);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowCount(person), 2);
        QCOMPARE(model.rowCount(second), 0);
        QCOMPARE(model.rowCount(loose), 1);
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(model.columnCount(second), 1);
        // The internal id tells the two levels apart: -1 marks a person row, while this contact
        // row below person row 0 carries 0.
        QCOMPARE(person.internalId(), quintptr(-1));
        QCOMPARE(second.internalId(), quintptr(0));
        QCOMPARE(model.parent(second), person);
        QVERIFY(!model.parent(person).isValid());
        QVERIFY(!model.index(-1, 0).isValid());
        QVERIFY(!model.index(0, -1).isValid());
        QVERIFY(!model.index(2, 0).isValid());
        QVERIFY(!model.index(0, 0, second).isValid());

        QCOMPARE(person.data(PersonsModel::FormattedNameRole), QVariant(QStringLiteral("a")));
        QCOMPARE(second.data(PersonsModel::FormattedNameRole), QVariant(QStringLiteral("b")));
        QCOMPARE(second.data(PersonsModel::PersonUriRole), QVariant(QStringLiteral("amicor://1")));
        QCOMPARE(loose.data(PersonsModel::PersonUriRole), QVariant(QStringLiteral("c")));
        QCOMPARE(person.data(PersonsModel::PhoneNumberRole), QVariant(QStringLiteral("123")));

        // A merged person answers with a contact object of its own that stands for both a and b. A
        // contact row hands out the very object that the source supplied.
        const auto personContact = person.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        QVERIFY(personContact);
        QVERIFY(personContact != m_contacts.value("a") && personContact != m_contacts.value("b"));
        QCOMPARE(second.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>(), m_contacts.value("b"));
        QCOMPARE(person.data(PersonsModel::ContactsVCardRole).value<AbstractContact::List>(),
                 (AbstractContact::List{m_contacts.value("a"), m_contacts.value("b")}));
        // A contact row gives an empty list of the right type and not an invalid variant, so
        // callers can convert it without a special case.
        const QVariant noContacts = second.data(PersonsModel::ContactsVCardRole);
        QCOMPARE(noContacts.metaType(), QMetaType::fromType<AbstractContact::List>());
        QVERIFY(noContacts.value<AbstractContact::List>().isEmpty());

        // The groups of a person are those of its contacts strung together in contact order: g1
        // from a, then g2 and g1 from b. The duplicate is kept.
        const QVariantList groups{"g1", "g2", "g1"};
        QCOMPARE(person.data(PersonsModel::GroupsRole).toList(), groups);
        QCOMPARE(model.get(0, PersonsModel::GroupsRole).toList(), groups);
        QCOMPARE(model.get(1, PersonsModel::PersonUriRole), QVariant(QStringLiteral("c")));
        QVERIFY(!model.get(2, PersonsModel::PersonUriRole).isValid());

        // Roles without data must give an invalid variant. 255 and 262 lie just below and just
        // above the range 256 to 261 from which roleNames() takes the model's own names.
        for (int role : {2, 3, 255, int(PersonsModel::UserRole), 262, -1})
            QVERIFY2(!person.data(role).isValid(), qPrintable(QString::number(role)));

        QCOMPARE(model.contactCustomProperty(person, AbstractContact::GroupsProperty).toList(), groups);
        QCOMPARE(model.contactCustomProperty(second, AbstractContact::GroupsProperty).toList(), (QVariantList{"g2", "g1"}));
        QVERIFY(!model.contactCustomProperty(QModelIndex(), AbstractContact::NameProperty).isValid());

        QCOMPARE(model.indexForPersonUri(QStringLiteral("amicor://1")), person);
        QCOMPARE(model.indexForPersonUri(QStringLiteral("c")), loose);
        QVERIFY(!model.indexForPersonUri(QStringLiteral("nobody")).isValid());
    }

    void roleNames()
    {
        PersonsModel model;
        const QHash<int, QByteArray> expected = QStringListModel().roleNames();
        // Each check with take() removes the name from the copy, so what remains must equal the
        // default names of a Qt model. A role added without a check here fails the last
        // comparison.
        QHash<int, QByteArray> names = model.roleNames();
        QCOMPARE(names.value(0), QByteArray("display"));
        QCOMPARE(names.value(1), QByteArray("decoration"));
        QCOMPARE(names.take(256), QByteArray("personUri"));
        QCOMPARE(names.take(257), QByteArray("personVCard"));
        QCOMPARE(names.take(258), QByteArray("contactsVCard"));
        QCOMPARE(names.take(260), QByteArray("phoneNumber"));
        QCOMPARE(names.take(261), QByteArray("photoImageProviderUri"));
        QVERIFY(!names.contains(259));
        QCOMPARE(names, expected);
        QCOMPARE(QMetaType::fromType<PersonsModel::Role>().name(), "Amicor::PersonsModel::Role");
        QCOMPARE(QMetaEnum::fromType<PersonsModel::Role>().valueToKey(PersonsModel::PhotoImageProviderUri),
                 "PhotoImageProviderUri");
    }

    void photo_data()
    {
        QTest::addColumn<QVariant>("picture");
        QTest::addColumn<int>("type");
        QTest::addColumn<QSize>("size");

        // Each picture has a size of its own: 8x4, 6x6, 20x10 for the file and 300x300 for the
        // placeholder. The size in the result therefore shows where it came from.
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPixmap pixmap(6, 6);
        pixmap.fill(Qt::blue);
        const QString file = pictureFile();
        const int imageType = QMetaType::QImage;
        const int pixmapType = QMetaType::QPixmap;
        const QSize dummy(300, 300);

        QTest::newRow("an image") << QVariant(image) << imageType << QSize(8, 4);
        QTest::newRow("a pixmap converts to an image") << QVariant(pixmap) << imageType << QSize(6, 6);
        QTest::newRow("a local file URL") << QVariant(QUrl::fromLocalFile(file)) << pixmapType << QSize(20, 10);
        QTest::newRow("a local file URL as text") << QVariant(QUrl::fromLocalFile(file).toString()) << pixmapType
                                                  << QSize(20, 10);
        QTest::newRow("no picture") << QVariant() << pixmapType << dummy;
        QTest::newRow("a null image") << QVariant(QImage()) << pixmapType << dummy;
        // Only a URL with a file scheme is loaded. The same path without a scheme gives the
        // placeholder, although the file exists, and so does a web address.
        QTest::newRow("a path without scheme") << QVariant(file) << pixmapType << dummy;
        QTest::newRow("a missing file") << QVariant(QUrl::fromLocalFile(file + QLatin1String(".gone"))) << pixmapType
                                        << dummy;
        QTest::newRow("a web URL") << QVariant(QUrl(QStringLiteral("https://example.org/a.png"))) << pixmapType << dummy;
        QTest::newRow("a number") << QVariant(42) << pixmapType << dummy;
    }

    void photo()
    {
        QFETCH(QVariant, picture);
        QFETCH(int, type);
        QFETCH(QSize, size);

        installSources({"one:a"});
        static_cast<FakeContact *>(m_contacts.value("a").data())->setProperty(AbstractContact::PictureProperty, picture);
        PersonsModel model;
        const QVariant photo = model.index(0, 0).data(PersonsModel::PhotoRole);

        QCOMPARE(photo.metaType().id(), type);
        QCOMPARE(type == QMetaType::QImage ? photo.value<QImage>().size() : photo.value<QPixmap>().size(), size);
        // A contact row runs the same chain on its own contact.
        QCOMPARE(model.index(0, 0, model.index(0, 0)).data(PersonsModel::PhotoRole).metaType().id(), type);
    }

    void photoFollowsChanges_data()
    {
        // The contact "a" shows an 8x4 picture, then gets a 16x16 one in place; the steps
        // follow. The person's row and the contact's row must show \a size afterwards.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QSize>("size");
        QTest::newRow("until a change is announced, the shown picture stays") << QStringList{} << QSize(8, 4);
        QTest::newRow("a change of the contact shows the new picture") << QStringList{"change one a"} << QSize(16, 16);
        // The script adds the same contact object again, so a picture remembered for that object
        // must not outlive the removal.
        QTest::newRow("removed and added again, the same object shows the new picture")
            << QStringList{"remove one a", "add one a"} << QSize(16, 16);
        // Only b is announced as changed, after the merge has put both contacts into a new person
        // row. The person row and the row of a must both show 16x16.
        QTest::newRow("a change of its merged person's other contact shows it too")
            << QStringList{"merge a b", "change one b"} << QSize(16, 16);
    }

    void photoFollowsChanges()
    {
        QFETCH(QStringList, steps);
        QFETCH(QSize, size);

        installSources({"one:a,b"});
        auto *contact = static_cast<FakeContact *>(m_contacts.value("a").data());
        const auto picture = [](int width, int height) {
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(Qt::red);
            return QVariant(image);
        };
        contact->setProperty(AbstractContact::PictureProperty, picture(8, 4));
        PersonsModel model;
        // The pictures of the person row and of the contact row of "a".
        const auto shown = [&] {
            // The contact is found by its object and not by a row number, because the steps remove
            // and insert rows. If it is not found, the invalid sizes make the comparison fail.
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex person = model.index(row, 0);
                for (int child = 0; child < model.rowCount(person); ++child) {
                    const QModelIndex index = model.index(child, 0, person);
                    if (index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>().data() == contact) {
                        return qMakePair(person.data(PersonsModel::PhotoRole).value<QImage>().size(),
                                         index.data(PersonsModel::PhotoRole).value<QImage>().size());
                    }
                }
            }
            return qMakePair(QSize(), QSize());
        };
        // This also makes the model read the 8x4 picture before it is replaced. Without that read
        // there would be no shown picture that could stay until a change is announced.
        QCOMPARE(shown(), qMakePair(QSize(8, 4), QSize(8, 4)));

        // The picture is replaced without any signal, so the model learns of it only through the
        // steps that follow.
        contact->setProperty(AbstractContact::PictureProperty, picture(16, 16));
        for (const QString &step : std::as_const(steps))
            run(step);
        QCOMPARE(shown(), qMakePair(size, size));
    }

    void photoUriNamesThePerson()
    {
        // The third URI has seven bytes in UTF-8, as "ü" takes two. The groups "x:/", "ü?" and "a"
        // encode to "eDov", "w7w/" and "YQ==", which brings in the slash and the padding that the
        // last check looks for.
        installSources({"one:a,b,x:/ü?a"});
        merge({"a+b"});
        PersonsModel model;
        const QModelIndex person = model.index(0, 0);

        // The first group captures the encoded person URI and the second the digits after "#". The
        // anchors reject any text around them.
        static const QRegularExpression form(QStringLiteral("^image://amicor-avatar/([A-Za-z0-9+/]+=*)#(\\d+)$"));
        const auto uriOf = [&](const QModelIndex &index) {
            return form.match(index.data(PersonsModel::PhotoImageProviderUri).toString());
        };
        const QRegularExpressionMatch first = uriOf(person);
        const QRegularExpressionMatch again = uriOf(person);
        const QRegularExpressionMatch child = uriOf(model.index(1, 0, person));
        const QRegularExpressionMatch loose = uriOf(model.index(1, 0));
        QVERIFY(first.hasMatch() && again.hasMatch() && child.hasMatch() && loose.hasMatch());

        QCOMPARE(QByteArray::fromBase64(first.captured(1).toLatin1()), QByteArray("amicor://1"));
        // A new random tail at every request; a contact row names its person.
        QCOMPARE(again.captured(1), first.captured(1));
        QVERIFY(again.captured(2) != first.captured(2));
        QCOMPARE(child.captured(1), first.captured(1));
        // Standard Base64 of UTF-8, with "/" and padding.
        QCOMPARE(loose.captured(1), QStringLiteral("eDovw7w/YQ=="));
    }

private:
    // Sources from "id:uri,uri" specs; each contact's name is its URI, or "id:uri" when the
    // URI is in several sources.
    void installSources(const QStringList &specs)
    {
        QHash<QString, BasePersonsDataSource *> table;
        // Counted over all specs in a first pass, because the name of a contact depends on whether
        // a later source has the same URI as well.
        QMultiHash<QString, QString> owners;
        for (const QString &spec : specs) {
            for (const QString &uri : spec.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                owners.insert(uri, spec.section(QLatin1Char(':'), 0, 0));
        }
        for (const QString &spec : specs) {
            const QString id = spec.section(QLatin1Char(':'), 0, 0);
            auto *source = new FakeDataSource(id);
            // Everything after the first colon is the list, so a URI with a colon of its own, such
            // as "x:/ü?a", stays whole. A spec without URIs gives a source without contacts.
            const QStringList uris = spec.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &uri : uris) {
                // With "one:s" and "two:s" the contacts are named "one:s" and "two:s", so a test
                // can tell whose contact a row shows; a URI found in one source is its own name.
                // m_contacts keeps only the contact of the last spec.
                const QString name = owners.count(uri) > 1 ? id + QLatin1Char(':') + uri : uri;
                const AbstractContact::Ptr contact = fakeContact({{AbstractContact::NameProperty, name}});
                source->initialContacts.insert(uri, contact);
                m_contacts.insert(uri, contact);
            }
            table.insert(id, source);
            m_sources.insert(id, source);
        }
        // The sources are handed over together after all have their contacts, so the manager never
        // holds a half-filled set.
        PersonPluginManager::setDataSourcePlugins(table);
    }

    // Merges "a+b+c" groups in order: the first group becomes person 1.
    void merge(const QStringList &groups)
    {
        for (const QString &group : groups)
            QVERIFY(!PersonManager::instance()->mergeContacts(group.split(QLatin1Char('+'))).isEmpty());
    }

    // One step of a script: "add|add-null|change|remove <source> <uri>", "merge <id> <id>...", "unmerge <id>".
    void run(const QString &step)
    {
        // A failed check in here records the failure but returns only from this helper, not from
        // the test that called it.
        const QStringList words = step.split(QLatin1Char(' '));
        const QString &verb = words.at(0);
        if (verb == QLatin1String("merge")) {
            QVERIFY(!PersonManager::instance()->mergeContacts(words.mid(1)).isEmpty());
            return;
        }
        if (verb == QLatin1String("unmerge")) {
            QVERIFY(PersonManager::instance()->unmergeContact(words.at(1)));
            return;
        }
        FakeMonitor *monitor = m_sources.value(words.at(1))->monitor();
        QVERIFY(monitor);
        const QString &uri = words.at(2);
        if (verb == QLatin1String("add")) {
            // A contact is created only the first time its URI is seen. After "remove" the entry
            // stays, so a later "add" announces the same object again, with any change made to it.
            if (!m_contacts.contains(uri))
                m_contacts.insert(uri, fakeContact({{AbstractContact::NameProperty, uri}}));
            monitor->add(uri, m_contacts.value(uri));
        } else if (verb == QLatin1String("add-null")) {
            // Emits the monitor's signal directly, so that the model gets an announcement whose
            // contact pointer is null.
            Q_EMIT monitor->contactAdded(uri, AbstractContact::Ptr());
        } else if (verb == QLatin1String("change")) {
            // A URI without a contact here gives a null pointer and skips the renaming, but the
            // change is still announced, as the tests for unknown contacts need. The new name is
            // built from the URI, so a second change leaves "b*" and not "b**".
            if (auto *contact = static_cast<FakeContact *>(m_contacts.value(uri).data()))
                contact->setProperty(AbstractContact::NameProperty, QString(uri + QLatin1Char('*')));
            monitor->change(uri);
        } else if (verb == QLatin1String("remove")) {
            monitor->remove(uri);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    QString pictureFile()
    {
        // Written once and then reused, as the directory lasts as long as the test object. The
        // 20x10 size is the one photo_data() expects for a file.
        const QString file = m_dir.filePath(QStringLiteral("picture.png"));
        if (!QFile::exists(file)) {
            QImage image(20, 10, QImage::Format_RGB32);
            image.fill(Qt::green);
            image.save(file);
        }
        return file;
    }

    // Holds the store's file and the test picture; Qt deletes the directory when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    // The contact object last used for each URI, including contacts that a script has removed.
    // init() empties it before each test.
    QHash<QString, AbstractContact::Ptr> m_contacts;
    // The same sources that the plugin manager gets, kept by id so that a script step can reach
    // the monitor of the source it names. The pointers are good only for the current set and are
    // dropped in init().
    QHash<QString, FakeDataSource *> m_sources;
};

// Creates the application object before the tests run; QPixmap needs a GUI application, and the
// delayed announcements need its event loop.
QTEST_MAIN(PersonsModelTest)
#include "tst_personsmodel.moc"
