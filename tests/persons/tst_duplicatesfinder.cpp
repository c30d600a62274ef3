// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicategroupstestutils.h"
#include "personstestutils.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

using namespace Amicor;
using namespace PersonsTest;

namespace
{
// Tests the default duplicate search, which pairs persons by equal names: which rows it pairs, in
// what order, and what it does with missing names, names of other types, an empty model or an
// unknown person. Names become contacts in a model, the search runs as a job, and its matches are
// reduced to row pairs for comparison. For larger generated lists the expected matches come from a
// plain loop over all pairs, so the search is checked against a simple second implementation.
// Merged contacts have to count as one person throughout.
const QVariant noName;

QVariant str(const char *text)
{
    return QString::fromUtf8(text);
}

// Each value adds to the one before: gaps appear in the last two, and values that are not strings
// only in MixedTypes.
enum class NameMix { Strings, StringsWithGaps, MixedTypes };

// Names drawn from a small pool, so that many rows share one. With gaps, some rows have
// no name or an empty one; mixed types add numbers, byte arrays and booleans, some of
// which QVariant takes as equal to a string ("7" and 7, "true" and true).
QVariantList generatedNames(int count, NameMix mix, quint32 seed)
{
    QRandomGenerator random(seed);
    // A quarter as many values as rows gives about four rows to a value: 400 rows draw from 100.
    // The lower bound matters for short lists, where 7 / 4 would leave a single value.
    const int pool = qMax(2, count / 4);
    QVariantList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int n = random.bounded(pool);
        // Drawn for every row, even if the mix ignores it, so the numbers drawn for a seed don't
        // depend on the mix.
        const int kind = random.bounded(10);
        // Each special kind takes about a tenth of the rows, and what no branch claims ends as a
        // plain numeral. In MixedTypes, n = 7 can become the number 7, the bytes "7", 7.0, false,
        // "true" or the string "7".
        if (mix != NameMix::Strings && kind == 0)
            names.append(noName);
        else if (mix != NameMix::Strings && kind == 1)
            names.append(QString(n % 2 ? QString() : QStringLiteral("")));
        else if (mix == NameMix::MixedTypes && kind == 2)
            names.append(n);
        else if (mix == NameMix::MixedTypes && kind == 3)
            names.append(QByteArray::number(n));
        else if (mix == NameMix::MixedTypes && kind == 4)
            names.append(double(n));
        else if (mix == NameMix::MixedTypes && kind == 5)
            names.append(n % 2 == 0);
        else if (mix == NameMix::MixedTypes && kind == 6)
            names.append(n % 2 ? QStringLiteral("true") : QStringLiteral("false"));
        else
            names.append(QString::number(n));
    }
    return names;
}

// The plain loop that compares every pair once, later row against earlier row.
QList<Match> pairwiseReference(PersonsModel *model)
{
    QList<Match> matches;
    AbstractContact::List seen;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const auto contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        for (int earlier = 0; earlier < seen.size(); ++earlier) {
            // The position in the list of seen contacts is also the row, since every row is
            // appended whether it matched or not. A hit is stored with the later row first, an
            // order the comparison with the real results depends on.
            const QList<Match::MatchReason> reasons = Match::matchAt(contact, seen.at(earlier));
            if (!reasons.isEmpty())
                matches.append(Match(reasons, QPersistentModelIndex(index), QPersistentModelIndex(model->index(earlier, 0))));
        }
        // Appended only after the inner loop, so a person is never compared with itself.
        seen.append(contact);
    }
    return matches;
}
} // namespace

// Makes the enum usable as a column type. The macro has to stand at global scope, hence after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(NameMix)

class DuplicatesFinderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    }

    // One test merges contacts whose URIs the other tests use again, so the merge must not last
    // beyond it.
    void cleanup() { unmergeAll(); }

    void searchAllPersons_data()
    {
        QTest::addColumn<QVariantList>("names");
        QTest::addColumn<Pairs>("pairs");

        QTest::newRow("one person") << QVariantList{str("Ada")} << Pairs{};
        QTest::newRow("three equal names, by later row then earlier row")
            << QVariantList{str("Ada"), str("Ada"), str("Ada")} << Pairs{{0, 1}, {0, 2}, {1, 2}};
        // Pairs are sorted by their second number first, which is why {1, 3} comes before {0, 4}.
        QTest::newRow("interleaved names")
            << QVariantList{str("A"), str("B"), str("A"), str("B"), str("A")}
            << Pairs{{0, 2}, {1, 3}, {0, 4}, {2, 4}};
        QTest::newRow("letter case and blanks count")
            << QVariantList{str("Ada"), str("ada"), str("Ada "), str(" Ada")} << Pairs{};
        QTest::newRow("persons without name match nothing")
            << QVariantList{noName, noName, str("Ada"), noName} << Pairs{};
        QTest::newRow("empty names match each other")
            << QVariantList{str(""), str("Bob"), QVariant(QString())} << Pairs{{0, 2}};
        // Rows 0 to 2 all match, as the number 1 equals the string "1" whichever of them comes
        // first. The byte array in row 3 matches none of them.
        QTest::newRow("a number matches the equal string either way, bytes don't")
            << QVariantList{str("1"), QVariant(1), str("1"), QVariant(QByteArray("1"))}
            << Pairs{{0, 1}, {0, 2}, {1, 2}};
    }
    void searchAllPersons()
    {
        QFETCH(QVariantList, names);
        QFETCH(Pairs, pairs);

        // Makes the test fail if the search prints this warning, which is meant for an empty
        // model, while there are persons to compare.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("finding duplicates")));
        const auto model = makeModel(names);
        QList<Match> results;
        findDuplicates(model.get(), &results);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rowPairs(results), pairs);
        for (const Match &match : std::as_const(results))
            QCOMPARE(match.reasonList, QList<Match::MatchReason>{Match::NameMatch});
    }

    void emptyModelWarns()
    {
        const auto model = makeModel(QVariantList{});
        // Has to be set up before the search. It also makes the test fail if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "finding duplicates on empty model!");
        // Starts with one entry, so an empty list at the end shows that the search delivered a
        // result and the old content was replaced.
        QList<Match> results{Match()};
        findDuplicates(model.get(), &results);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(results.isEmpty());
    }

    void searchAgainstOnePerson_data()
    {
        QTest::addColumn<QVariantList>("names");
        QTest::addColumn<int>("personRow");
        QTest::addColumn<Pairs>("pairs");

        QTest::newRow("middle of three equal names, itself skipped")
            << QVariantList{str("Ada"), str("Ada"), str("Ada")} << 1 << Pairs{{0, 1}, {1, 2}};
        QTest::newRow("in the order of the other row")
            << QVariantList{str("Ada"), str("Bob"), str("Ada"), str("Ada")} << 3 << Pairs{{0, 3}, {2, 3}};
        QTest::newRow("no duplicate") << QVariantList{str("Ada"), str("Bob")} << 0 << Pairs{};
        QTest::newRow("a person without name matches nothing") << QVariantList{noName, noName} << 0 << Pairs{};
    }
    void searchAgainstOnePerson()
    {
        QFETCH(QVariantList, names);
        QFETCH(int, personRow);
        QFETCH(Pairs, pairs);

        // The pattern fits any warning that has text, so this search has to run without a single
        // one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        const auto model = makeModel(names);
        QList<Match> results;
        findDuplicates(model.get(), &results, contactUri(personRow));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rowPairs(results), pairs);
    }

    void searchAgainstUnknownPerson()
    {
        const auto model = makeModel(QVariantList{str("Ada"), str("Ada")});
        QList<Match> results{Match()};
        findDuplicates(model.get(), &results, QStringLiteral("amicor://999"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(results.isEmpty());
    }

    void clearedSpecificPersonSearchesAll()
    {
        const auto model = makeModel(QVariantList{str("Ada"), str("Ada"), str("Ada")});
        auto *finder = new DuplicatesFinder(model.get());
        finder->setSpecificPerson(contactUri(1));
        finder->setSpecificPerson(QString());
        QList<Match> results;
        // Connected ahead of the spy, so the results are copied before the wait below can end, and
        // the job isn't used afterwards.
        connect(finder, &VxJob::result, this, [&results, finder] { results = finder->results(); });
        QSignalSpy done(finder, &VxJob::result);
        finder->start();
        // wait() counts only signals that arrive while it runs. The job therefore has to report
        // after start() has returned, from the event loop.
        QVERIFY(done.wait());
        QCOMPARE(rowPairs(results), (Pairs{{0, 1}, {0, 2}, {1, 2}}));
    }

    void mergedPersonsCompareAsWholes()
    {
        // Rows: the merged person {a, b} (named "Ada" by a), then c "Ada", then d "Bob".
        // a and b, both "Ada", are one person and are never compared with each other.
        const auto model = makeModel({{contactUri(0), namedContact(str("Ada"))},
                                      {contactUri(1), namedContact(str("Ada"))},
                                      {contactUri(2), namedContact(str("Ada"))},
                                      {contactUri(3), namedContact(str("Bob"))}});
        const QString person = PersonManager::instance()->mergeContacts({contactUri(0), contactUri(1)});
        QVERIFY(!person.isEmpty());
        QCOMPARE(model->rowCount(), 3);
        // Both rows are looked up because the place of the merged person is not taken for granted.
        // The smaller row is then put first, as in all expected pairs.
        const int personRow = model->indexForPersonUri(person).row();
        const int cRow = model->indexForPersonUri(contactUri(2)).row();

        QList<Match> results;
        findDuplicates(model.get(), &results);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rowPairs(results), (Pairs{{qMin(personRow, cRow), qMax(personRow, cRow)}}));

        findDuplicates(model.get(), &results, person);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rowPairs(results), (Pairs{{qMin(personRow, cRow), qMax(personRow, cRow)}}));
    }

    void resultsEqualPairwiseReference_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<NameMix>("mix");
        QTest::addColumn<quint32>("seed");

        QTest::newRow("strings") << 400 << NameMix::Strings << 1u;
        QTest::newRow("strings, unnamed and empty names") << 400 << NameMix::StringsWithGaps << 2u;
        QTest::newRow("strings, numbers, byte arrays, booleans") << 400 << NameMix::MixedTypes << 3u;
        QTest::newRow("mixed types, another draw") << 257 << NameMix::MixedTypes << 4u;
        QTest::newRow("few rows, mixed types") << 7 << NameMix::MixedTypes << 5u;
    }
    void resultsEqualPairwiseReference()
    {
        QFETCH(int, count);
        QFETCH(NameMix, mix);
        QFETCH(quint32, seed);

        const auto model = makeModel(generatedNames(count, mix, seed));
        const QList<Match> reference = pairwiseReference(model.get());
        // Makes sure that the draw has enough matches to be worth comparing: 400 rows need more
        // than 200. Seven rows may have none, so short lists are exempt.
        QVERIFY(count < 10 || reference.size() > count / 2);

        Search search;
        searchAll(model.get(), DuplicatesFinder::NameRule, &search);
        if (QTest::currentTestFailed())
            return;
        const QList<Match> &results = search.matches;
        RowReasons reasons;
        RowReasons expectedReasons;
        QCOMPARE(rowsOf(search.groups, &reasons), referenceGroups(reference, model->rowCount(), &expectedReasons));
        QCOMPARE(reasons, expectedReasons);
        // Equal sizes are settled first, so the loop below can't read past the end of the
        // reference.
        QCOMPARE(results.size(), reference.size());
        for (qsizetype i = 0; i < results.size(); ++i) {
            // Compared one by one instead of as whole lists, so that a failure names the rows of
            // the first match that differs.
            if (!(results.at(i) == reference.at(i))) {
                QFAIL(qPrintable(QStringLiteral("match %1 differs: rows (%2, %3) instead of (%4, %5)")
                                     .arg(i)
                                     .arg(results.at(i).firstIndex.row())
                                     .arg(results.at(i).secondIndex.row())
                                     .arg(reference.at(i).firstIndex.row())
                                     .arg(reference.at(i).secondIndex.row())));
            }
        }
    }

private:
    QTemporaryDir m_dir;
};

// Supplies main() and the application object, whose event loop the waiting for search jobs depends
// on.
QTEST_MAIN(DuplicatesFinderTest)
#include "tst_duplicatesfinder.moc"
