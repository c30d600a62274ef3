// SPDX-License-Identifier: LGPL-2.1-or-later
// Creates and destroys, over and over, everything an application makes over a vCard
// folder: persons models, person data objects, duplicates finders and matches solvers,
// contacts added and deleted through the plug-in manager, and the widgets: details view
// and dialog, merge dialog with its delegate and extenders.
//
// Two nets catch leaks. LeakSanitizer (the sanitizer build) or valgrind report memory
// that nothing points to any more at exit. But a leaked object that is still connected
// to a long-lived one (the merge store lives until exit) stays reachable and escapes
// them, so every QObject made during a test must also be gone by the test's end.

#include "testfiles.h"
#include "datahome.h"

#include <duplicatesfinder.h>
#include <matchessolver.h>
#include <mergedelegate.h>
#include <mergedialog.h>
#include <persondata.h>
#include <persondetailsdialog.h>
#include <persondetailsview.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

using namespace Amicor;

// Qt's hooks for tools that follow objects (qhooks_p.h, version 1 and later): slot 3 and
// slot 4 take callbacks that Qt calls on the construction and destruction of every QObject.
extern quintptr Q_DECL_IMPORT qtHookData[];

namespace
{
enum HookIndex { HookDataVersion = 0, AddQObjectHook = 3, RemoveQObjectHook = 4 };

// Every QObject alive, while the hooks are installed.
class LiveObjects
{
public:
    static bool install()
    {
        if (qtHookData[HookDataVersion] < 1 || qtHookData[AddQObjectHook] || qtHookData[RemoveQObjectHook])
            return false;
        qtHookData[AddQObjectHook] = reinterpret_cast<quintptr>(&added);
        qtHookData[RemoveQObjectHook] = reinterpret_cast<quintptr>(&removed);
        return true;
    }

    // Before the set goes with the other statics: objects are still destroyed at exit.
    static void uninstall()
    {
        qtHookData[AddQObjectHook] = 0;
        qtHookData[RemoveQObjectHook] = 0;
    }

    static QSet<QObject *> snapshot()
    {
        QMutexLocker locker(&s_mutex);
        return s_objects;
    }

private:
    static void added(QObject *object)
    {
        QMutexLocker locker(&s_mutex);
        s_objects.insert(object);
    }
    static void removed(QObject *object)
    {
        QMutexLocker locker(&s_mutex);
        s_objects.remove(object);
    }

    static QMutex s_mutex;
    static QSet<QObject *> s_objects;
};

QMutex LiveObjects::s_mutex;
QSet<QObject *> LiveObjects::s_objects;

QByteArray card(const QString &name, const QString &email)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() + "\r\nEMAIL:" + email.toUtf8()
        + "\r\nTEL;TYPE=CELL:+49 30 1234567\r\nCATEGORIES:Friends,Work\r\nEND:VCARD\r\n";
}

// Every role of every row and of its contact rows, as views ask for them.
void readEverything(const PersonsModel &model)
{
    const QHash<int, QByteArray> roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex person = model.index(row, 0);
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            person.data(it.key());
        for (int child = 0; child < model.rowCount(person); ++child) {
            for (auto it = roles.cbegin(); it != roles.cend(); ++it)
                model.index(child, 0, person).data(it.key());
        }
    }
}

// Runs what was deleted later, so that only what is really kept stays alive.
void flushDeferredDeletes()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
} // namespace

class LeakLoopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void modelsAndPersons();
    void finderAndSolver();
    void addAndDeleteContacts();
    void widgets();

private:
    // One round of each test; initTestCase runs each once, so that what the process makes
    // once and keeps (the merge store, the data sources) exists before the tests count.
    void modelsAndPersonsRound(int round);
    void finderAndSolverRound();
    void addAndDeleteContactsRound(int round);
    void widgetsRound(int round);

    DataHome m_data;
    QSet<QObject *> m_before;
};

void LeakLoopTest::initTestCase()
{
    QVERIFY(LiveObjects::install());
    QVERIFY(m_data.isValid());
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    const QString folder = m_data.vcardFolder();
    // Pairs of cards of one name, in two folders, so that the finder has work to do.
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("Person %1").arg(i);
        QVERIFY(writeFile(folder + QStringLiteral("/home/p%1.vcf").arg(i), card(name, QStringLiteral("p%1@home.example").arg(i))));
        if (i % 2 == 0)
            QVERIFY(writeFile(folder + QStringLiteral("/work/p%1.vcf").arg(i), card(name, QStringLiteral("p%1@work.example").arg(i))));
    }
    QVERIFY(PersonPluginManager::dataSource(QStringLiteral("vcard")));

    modelsAndPersonsRound(0);
    finderAndSolverRound();
    addAndDeleteContactsRound(0);
    widgetsRound(0);
}

void LeakLoopTest::cleanupTestCase()
{
    LiveObjects::uninstall();
}

void LeakLoopTest::init()
{
    flushDeferredDeletes();
    m_before = LiveObjects::snapshot();
}

void LeakLoopTest::cleanup()
{
    flushDeferredDeletes();
    const QSet<QObject *> now = LiveObjects::snapshot();
    QStringList left;
    for (QObject *object : now) {
        // Qt's gesture manager drops the gestures of a destroyed scroll area only when it
        // filters its next event: the last view's gestures linger, never more.
        // The global thread pool keeps its idle threads (and their event dispatchers) until
        // they expire: they belong to the pool, not to what the round made.
        const bool pooled = object->inherits("QThreadPoolThread") || object->thread() != thread();
        if (!m_before.contains(object) && !object->inherits("QGesture") && !pooled)
            left.append(QString::fromLatin1(object->metaObject()->className()));
    }
    left.sort();
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("objects left behind: ") + left.join(QLatin1String(", "))));
}

void LeakLoopTest::modelsAndPersonsRound(int round)
{
    auto *model = new PersonsModel;
    QTRY_VERIFY_WITH_TIMEOUT(model->isInitialized(), 30000);
    QCOMPARE(model->rowCount(), 18);
    readEverything(*model);

    QList<PersonData *> persons;
    for (int row = 0; row < model->rowCount(); ++row) {
        auto *person = new PersonData(model->index(row, 0).data(PersonsModel::PersonUriRole).toString());
        QVERIFY(person->isValid());
        person->name();
        person->photo();
        person->allEmails();
        person->groups();
        person->presenceIconName();
        person->contactCustomProperty(QStringLiteral("vcard"));
        persons.append(person);
    }
    // Persons outlive the model that named them, and the other way round.
    if (round % 2 == 0) {
        delete model;
        qDeleteAll(persons);
    } else {
        qDeleteAll(persons);
        delete model;
    }
    // A person of a URI that names nobody.
    PersonData nobody(QStringLiteral("vcard:/nowhere.vcf"));
    nobody.name();
}

void LeakLoopTest::modelsAndPersons()
{
    for (int round = 0; round < 10 && !QTest::currentTestFailed(); ++round)
        modelsAndPersonsRound(round);
}

void LeakLoopTest::finderAndSolverRound()
{
    PersonsModel model;
    QTRY_VERIFY_WITH_TIMEOUT(model.isInitialized(), 30000);
    QCOMPARE(model.rowCount(), 18);

    QList<Match> matches;
    QPointer<DuplicatesFinder> finder = new DuplicatesFinder(&model);
    connect(finder, &VxJob::result, this, [&] { matches = finder->results(); });
    finder->start();
    QTRY_VERIFY_WITH_TIMEOUT(finder.isNull(), 30000); // deletes itself after its result
    QCOMPARE(matches.size(), 6);

    // A finder against one person, and one never started.
    QPointer<DuplicatesFinder> specific = new DuplicatesFinder(&model);
    specific->setSpecificPerson(model.index(0, 0).data(PersonsModel::PersonUriRole).toString());
    specific->start();
    QTRY_VERIFY_WITH_TIMEOUT(specific.isNull(), 30000);
    delete new DuplicatesFinder(&model);

    QPointer<MatchesSolver> solver = new MatchesSolver(matches, &model);
    solver->start();
    QTRY_VERIFY_WITH_TIMEOUT(solver.isNull(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 12, 30000);
    readEverything(model);

    // Back to loose contacts for the next round.
    const QStringList merged = PersonManager::instance()->allPersons().uniqueKeys();
    for (const QString &personUri : merged)
        QVERIFY(PersonManager::instance()->unmergeContact(personUri));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 18, 30000);
}

void LeakLoopTest::finderAndSolver()
{
    for (int round = 0; round < 5 && !QTest::currentTestFailed(); ++round)
        finderAndSolverRound();
}

void LeakLoopTest::addAndDeleteContactsRound(int round)
{
    PersonsModel model;
    QTRY_VERIFY_WITH_TIMEOUT(model.isInitialized(), 30000);
    const int rows = model.rowCount();
    const QString name = QStringLiteral("New %1").arg(round);
    QVERIFY(PersonPluginManager::addContact({{QStringLiteral("vcard"), card(name, QStringLiteral("new@example.org"))}}));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), rows + 1, 30000);
    const QString uri = model.index(rows, 0).data(PersonsModel::PersonUriRole).toString();
    {
        PersonData person(uri);
        QCOMPARE(person.name(), name);
    }
    QVERIFY(PersonPluginManager::deleteContact(uri));
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), rows, 30000);
}

void LeakLoopTest::addAndDeleteContacts()
{
    for (int round = 1; round < 6 && !QTest::currentTestFailed(); ++round)
        addAndDeleteContactsRound(round);
}

void LeakLoopTest::widgetsRound(int round)
{
    PersonsModel model;
    QTRY_VERIFY_WITH_TIMEOUT(model.isInitialized(), 30000);
    const QString personUri = model.index(round % model.rowCount(), 0).data(PersonsModel::PersonUriRole).toString();
    {
        PersonData person(personUri);
        PersonDetailsView view;
        view.setPerson(&person);
        PersonDetailsDialog dialog;
        dialog.setPerson(&person);
        dialog.show();
        // A change rebuilds the rows; the old ones go later.
        QMetaObject::invokeMethod(&person, "dataChanged");
    }

    // Searched, one group unfolded, then closed: by Cancel, or by OK with nothing checked.
    auto *dialog = new MergeDialog;
    dialog->setPersonsModel(&model);
    dialog->show();
    auto *list = dialog->findChild<QListView *>();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MergeDelegate *>(list->itemDelegate()), 30000);
    list->setCurrentIndex(list->model()->index(0, 0));
    QCoreApplication::processEvents();
    const auto button = round % 2 == 0 ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok;
    dialog->findChild<QDialogButtonBox *>()->button(button)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 30000);
    delete dialog;
}

void LeakLoopTest::widgets()
{
    for (int round = 1; round < 7 && !QTest::currentTestFailed(); ++round)
        widgetsRound(round);
}

QTEST_MAIN(LeakLoopTest)
#include "tst_leakloop.moc"
