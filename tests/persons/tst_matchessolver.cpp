// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personstestutils.h"

#include <apartstore.h>
#include <matchessolver.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

using namespace Amicor;
using namespace PersonsTest;

using Edges = QList<QPair<int, int>>;   // matches, as pairs of contact numbers
using Groups = QList<QSet<int>>;        // expected merged persons, as contact numbers

// Each test hands matches between contacts 0 to 5 to a MatchesSolver, lets it run to its end with
// solve(), and has verifyPersons() compare the outcome in both the store and the model. Contacts
// that belong to no expected group must still stand alone.
class MatchesSolverTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    }

    // Runs before every data row. The names all differ, so a merge can come only from the matches
    // given to the solver. The contact pointers are kept because verifyPersons() compares objects,
    // not just URIs.
    void init()
    {
        m_contacts.clear();
        for (int i = 0; i < 6; ++i)
            m_contacts.insert(contactUri(i), namedContact(QStringLiteral("Person %1").arg(i)));
        m_model = makeModel(m_contacts);
    }

    void cleanup()
    {
        // The model goes first, so it doesn't have to follow the unmerging of persons that comes
        // next.
        m_model.reset();
        unmergeAll();
    }

    // Edges are the matches given, groups the persons expected from them, and failedGroups the
    // number of merge warnings that must appear.
    void mergesConnectedParts_data()
    {
        QTest::addColumn<Edges>("edges");
        QTest::addColumn<Groups>("groups");
        QTest::addColumn<int>("failedGroups");

        QTest::newRow("chain") << Edges{{0, 1}, {1, 2}} << Groups{{0, 1, 2}} << 0;
        QTest::newRow("chain given backwards") << Edges{{1, 2}, {0, 1}} << Groups{{0, 1, 2}} << 0;
        QTest::newRow("two groups") << Edges{{0, 1}, {2, 3}} << Groups{{0, 1}, {2, 3}} << 0;
        // The bridge arrives when {0, 1} and {2, 3} are already separate parts, so the solver has
        // to join whole parts and not just add a single contact.
        QTest::newRow("a bridge joins two groups") << Edges{{0, 1}, {2, 3}, {1, 2}} << Groups{{0, 1, 2, 3}} << 0;
        QTest::newRow("all six pairs of four") << Edges{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}
                                               << Groups{{0, 1, 2, 3}} << 0;
        QTest::newRow("a repeated match") << Edges{{4, 5}, {4, 5}} << Groups{{4, 5}} << 0;
        // Contact 0 matched with itself makes a group of one, which can't be merged. It stays a
        // person of its own, and the failure must not stop the merge of 2 and 3.
        QTest::newRow("a self-match fails, the other group is merged")
            << Edges{{0, 0}, {2, 3}} << Groups{{2, 3}} << 1;
        QTest::newRow("no matches") << Edges{} << Groups{} << 0;
    }
    void mergesConnectedParts()
    {
        QFETCH(Edges, edges);
        QFETCH(Groups, groups);
        QFETCH(int, failedGroups);

        QList<Match> matches;
        for (const auto &edge : std::as_const(edges))
            matches.append(Match({Match::NameMatch}, rowOf(contactUri(edge.first)), rowOf(contactUri(edge.second))));
        // Each call expects one warning, and a warning that doesn't come fails the test, so the
        // number of failed groups is checked as well.
        for (int i = 0; i < failedGroups; ++i)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^error: failing to merge contacts: .*QSet")));

        QSignalSpy added(PersonManager::instance(), &PersonManager::contactAddedToPerson);
        solve(matches);
        if (QTest::currentTestFailed())
            return;

        // One mergeContacts per group: each adds its contacts under one new person.
        QSet<QString> targets;
        for (const QList<QVariant> &signal : std::as_const(added))
            targets.insert(signal.at(1).toString());
        // This sees what the final state can't: a group merged step by step under several persons
        // would leave more targets than groups.
        QCOMPARE(targets.size(), groups.size());
        verifyPersons(groups);
    }

    void mergedPersonTakesNewContacts()
    {
        const QString person = PersonManager::instance()->mergeContacts({contactUri(0), contactUri(1)});
        QVERIFY(!person.isEmpty());

        // The merge above happened after the model was built, so rowOf(person) finds the merged
        // row. Contact 2 has to join that person under its existing URI, not lead to a new one.
        solve({Match({Match::NameMatch}, rowOf(person), rowOf(contactUri(2)))});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(PersonManager::instance()->personUriForContact(contactUri(2)), person);
        verifyPersons({{0, 1, 2}});
    }

    void refusesGroupMarkedApart()
    {
        // 0 and 2 are different people: the chain 0-1-2 is not merged, 3-4 is.
        ApartStore *apart = ApartStore::instance();
        QVERIFY(apart->markApart(contactUri(2), {contactUri(0)}));
        // No match links 0 and 2 directly; they meet only through 1. The mark has to be checked
        // against the whole group, and then 0 and 1 stay unmerged too.
        const QList<Match> matches{Match({Match::NameMatch}, rowOf(contactUri(0)), rowOf(contactUri(1))),
                                   Match({Match::NameMatch}, rowOf(contactUri(1)), rowOf(contactUri(2))),
                                   Match({Match::NameMatch}, rowOf(contactUri(3)), rowOf(contactUri(4)))};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^not merging persons marked apart")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        solve(matches);
        // Undone before the early return, so that a failed solve() doesn't leave the mark to later
        // tests. The contacts are named the other way round than in markApart(), as the mark holds
        // for both.
        QVERIFY(apart->unmarkApart(contactUri(0), {contactUri(2)}));
        if (QTest::currentTestFailed())
            return;
        verifyPersons({{3, 4}});
    }

    void skipsMatchOfRemovedRow()
    {
        // Built while all rows exist. The removal below then turns the second match's index
        // invalid, which is the case under test.
        const QList<Match> matches{Match({Match::NameMatch}, rowOf(contactUri(0)), rowOf(contactUri(1))),
                                   Match({Match::NameMatch}, rowOf(contactUri(1)), rowOf(contactUri(2)))};
        static_cast<FakeDataSource *>(PersonPluginManager::dataSource(QStringLiteral("fake")))
            ->monitor()
            ->remove(contactUri(2));
        // Keeps the expected contacts in step with the source, since verifyPersons() wants a row
        // for every contact in this map.
        m_contacts.remove(contactUri(2));
        QVERIFY(!matches.at(1).secondIndex.isValid());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^skipping a match whose person is gone")));
        solve(matches);
        if (QTest::currentTestFailed())
            return;
        verifyPersons({{0, 1}});
        const QList<QString> merged = PersonManager::instance()->allPersons().values();
        // Makes sure the vanished person wasn't merged under an empty URI.
        QVERIFY(!merged.contains(QString()));
    }

private:
    QPersistentModelIndex rowOf(const QString &personUri) const
    {
        return QPersistentModelIndex(m_model->indexForPersonUri(personUri));
    }

    void solve(const QList<Match> &matches)
    {
        auto *solver = new MatchesSolver(matches, m_model.get());
        // Becomes null when the solver is destroyed, which makes its deletion visible without
        // touching the freed object.
        QPointer<MatchesSolver> guard(solver);
        QSignalSpy finished(solver, &VxJob::finished);
        solver->start();
        // A solver that finished within start() would also make the wait() below time out, as that
        // looks only for later signals.
        QVERIFY2(finished.isEmpty(), "start() must only post the work");
        QVERIFY(finished.wait());
        // Deletion through deleteLater() waits for an event loop. Sending the pending events here
        // settles it before the guard is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(!guard, "a finished solver deletes itself");
    }

    // The store and the model both hold exactly \a groups as merged persons, and every
    // other contact as a person of its own.
    void verifyPersons(const Groups &groups)
    {
        PersonManager *store = PersonManager::instance();
        const QMultiHash<QString, QString> persons = store->allPersons();
        // The hash has one entry per contact under its person's URI, so the unique keys count the
        // merged persons.
        QCOMPARE(persons.uniqueKeys().size(), groups.size());

        QSet<QString> grouped;
        for (const QSet<int> &group : groups) {
            // The URI of a merged person isn't known beforehand, so it is found through one
            // member. This needs every group to have at least one contact.
            const QString person = store->personUriForContact(contactUri(*group.cbegin()));
            QVERIFY(!person.isEmpty());
            QSet<QString> members;
            for (int i : group)
                members.insert(contactUri(i));
            const QList<QString> stored = persons.values(person);
            QCOMPARE(QSet<QString>(stored.cbegin(), stored.cend()), members);
            grouped.unite(members);

            const QModelIndex row = m_model->indexForPersonUri(person);
            QVERIFY(row.isValid());
            // Checked apart from the set below, where a contact listed twice under the person
            // would go unnoticed.
            QCOMPARE(m_model->rowCount(row), int(group.size()));
            QSet<AbstractContact *> children;
            for (int child = 0; child < m_model->rowCount(row); ++child)
                children.insert(m_model->index(child, 0, row).data(PersonsModel::PersonVCardRole)
                                    .value<AbstractContact::Ptr>().data());
            QSet<AbstractContact *> expected;
            for (const QString &uri : std::as_const(members))
                expected.insert(m_contacts.value(uri).data());
            QCOMPARE(children, expected);
        }

        int loose = 0;
        for (auto it = m_contacts.cbegin(); it != m_contacts.cend(); ++it) {
            if (grouped.contains(it.key()))
                continue;
            ++loose;
            const QModelIndex row = m_model->indexForPersonUri(it.key());
            QVERIFY2(row.isValid(), qPrintable(it.key()));
            // A contact that isn't merged still has one child row, the contact itself.
            QCOMPARE(m_model->rowCount(row), 1);
        }
        // Catches leftover rows. With {0, 1} and {2, 3} merged out of six contacts, 2 groups and 2
        // loose contacts make 4 rows.
        QCOMPARE(m_model->rowCount(), int(groups.size()) + loose);
    }

    QTemporaryDir m_dir;
    QMap<QString, AbstractContact::Ptr> m_contacts;
    std::unique_ptr<PersonsModel> m_model;
};

QTEST_MAIN(MatchesSolverTest)
#include "tst_matchessolver.moc"
