// SPDX-License-Identifier: LGPL-2.1-or-later
// Creates and destroys, over and over, everything an application makes over a vCard
// folder: persons models, person data objects, duplicates finders and matches solvers,
// and contacts added and deleted through the plug-in manager. Run under LeakSanitizer
// (the sanitizer build) or valgrind, a leak of any of them fails the run at exit.

#include <duplicatesfinder.h>
#include <matchessolver.h>
#include <persondata.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Amicor;

namespace
{
bool writeCard(const QString &path, const QByteArray &card)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(card) == card.size();
}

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
} // namespace

class LeakLoopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void modelsAndPersons();
    void finderAndSolver();
    void addAndDeleteContacts();

private:
    QTemporaryDir m_data;
    QString m_folder;
};

void LeakLoopTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    m_folder = m_data.path() + QLatin1String("/amicorvcard");
    // Pairs of cards of one name, in two folders, so that the finder has work to do.
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("Person %1").arg(i);
        QVERIFY(writeCard(m_folder + QStringLiteral("/home/p%1.vcf").arg(i), card(name, QStringLiteral("p%1@home.example").arg(i))));
        if (i % 2 == 0)
            QVERIFY(writeCard(m_folder + QStringLiteral("/work/p%1.vcf").arg(i), card(name, QStringLiteral("p%1@work.example").arg(i))));
    }
    QVERIFY(PersonPluginManager::dataSource(QStringLiteral("vcard")));
}

void LeakLoopTest::modelsAndPersons()
{
    for (int round = 0; round < 10; ++round) {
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
}

void LeakLoopTest::finderAndSolver()
{
    for (int round = 0; round < 5; ++round) {
        PersonsModel model;
        QTRY_VERIFY_WITH_TIMEOUT(model.isInitialized(), 30000);
        QCOMPARE(model.rowCount(), 18);

        QList<Match> matches;
        QPointer<DuplicatesFinder> finder = new DuplicatesFinder(&model);
        connect(finder, &VxJob::result, this, [&] { matches = finder->results(); });
        finder->start();
        QTRY_VERIFY_WITH_TIMEOUT(finder.isNull(), 30000); // deletes itself after its result
        QCOMPARE(matches.size(), 6);

        // A finder against one person, and one left unstarted.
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
}

void LeakLoopTest::addAndDeleteContacts()
{
    PersonsModel model;
    QTRY_VERIFY_WITH_TIMEOUT(model.isInitialized(), 30000);
    const int rows = model.rowCount();
    for (int round = 0; round < 5; ++round) {
        QVERIFY(PersonPluginManager::addContact({{QStringLiteral("vcard"), card(QStringLiteral("New %1").arg(round), QStringLiteral("new@example.org"))}}));
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), rows + 1, 30000);
        const QString uri = model.index(rows, 0).data(PersonsModel::PersonUriRole).toString();
        {
            PersonData person(uri);
            QCOMPARE(person.name(), QStringLiteral("New %1").arg(round));
        }
        QVERIFY(PersonPluginManager::deleteContact(uri));
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), rows, 30000);
    }
}

QTEST_MAIN(LeakLoopTest)
#include "tst_leakloop.moc"
