// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personstestutils.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

using namespace Amicor;
using namespace PersonsTest;

using Reasons = QList<Match::MatchReason>;
using Rules = DuplicatesFinder::Rules;

// Makes the list of reasons known to QVariant, so that it can be a column of test data; the macro
// specializes a Qt template and must stay outside the namespaces.
Q_DECLARE_METATYPE(Reasons)

namespace
{
constexpr Rules allRules =
    DuplicatesFinder::NameRule | DuplicatesFinder::EmailRule | DuplicatesFinder::PhoneRule | DuplicatesFinder::NormalizedNameRule;

// A contact with a name (unless empty), e-mail addresses and phone numbers.
AbstractContact::Ptr person(const QString &name, const QStringList &emails = {}, const QStringList &phones = {})
{
    QVariantMap properties;
    if (!name.isEmpty())
        properties.insert(AbstractContact::NameProperty, name);
    // The first address also fills the single-value property, as the full list goes into the
    // other. With no addresses both stay unset rather than empty; phone numbers are handled alike.
    if (!emails.isEmpty()) {
        properties.insert(AbstractContact::EmailProperty, emails.first());
        properties.insert(AbstractContact::AllEmailsProperty, emails);
    }
    if (!phones.isEmpty()) {
        properties.insert(AbstractContact::PhoneNumberProperty, phones.first());
        properties.insert(AbstractContact::AllPhoneNumbersProperty, phones);
    }
    return fakeContact(properties);
}

std::unique_ptr<PersonsModel> modelOf(const AbstractContact::List &contacts)
{
    QMap<QString, AbstractContact::Ptr> byUri;
    // Contact i gets URI i, whose zero-padded number sorts as text like a number, so a test can
    // name rows by their place in the list.
    for (int i = 0; i < contacts.size(); ++i)
        byUri.insert(contactUri(i), contacts.at(i));
    return makeModel(byUri);
}
} // namespace

// Each test builds contacts with chosen names, addresses and numbers, runs the finder over the
// model and checks the proposed rows and, where it matters, their reasons. The finder has two ways
// to search, over all persons and against one, and the tests hold them to the same results.
class DuplicateRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Sets the database path before a test merges anything, so that merges are written to the
        // temporary folder.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    }

    // Tests reuse the same URIs, so a person left merged by one would already group the contacts
    // of the next.
    void cleanup() { unmergeAll(); }

    // Two persons; the reasons they must match with, none when they must not.
    void pairs_data()
    {
        QTest::addColumn<AbstractContact::Ptr>("first");
        QTest::addColumn<AbstractContact::Ptr>("second");
        QTest::addColumn<Rules>("rules");
        QTest::addColumn<Reasons>("reasons");

        const Rules name = DuplicatesFinder::NameRule;
        const Rules similar = DuplicatesFinder::NormalizedNameRule;
        const Rules email = DuplicatesFinder::EmailRule;
        const Rules phone = DuplicatesFinder::PhoneRule;
        const QString anna = QStringLiteral("Anna Müller");

        QTest::newRow("accents and case") << person(anna) << person(QStringLiteral("ANNA MULLER")) << similar
                                          << Reasons{Match::NormalizedNameMatch};
        // Neither the comma nor the order of the words may matter: both names come down to the
        // same two words.
        QTest::newRow("word order and \"Last, First\"") << person(QStringLiteral("Müller, Anna"))
                                                        << person(QStringLiteral("anna muller")) << similar
                                                        << Reasons{Match::NormalizedNameMatch};
        // The first name has full-width capitals and composed accents, the second a combining
        // acute after the plain letter. The literal is split before the last "a" because the
        // compiler would otherwise read it as one more digit of the hex escape.
        QTest::newRow("compatibility forms and composed accents")
            << person(QStringLiteral("Ｊosé Ｇarcía")) << person(QString::fromUtf8("Jose\xcc\x81 Garci\xcc\x81" "a")) << similar
            << Reasons{Match::NormalizedNameMatch};
        QTest::newRow("precomposed and decomposed accents")
            << person(QStringLiteral("Zoë Kovač")) << person(QString::fromUtf8("ZOE\xcc\x88 KOVAC\xcc\x8c")) << similar
            << Reasons{Match::NormalizedNameMatch};
        // Even when just the normalized rule is asked for, identical names are reported as the
        // stronger NameMatch, and not with both reasons.
        QTest::newRow("equal names stay a plain name match") << person(anna) << person(anna) << similar
                                                             << Reasons{Match::NameMatch};
        QTest::newRow("the exact rule still minds case") << person(anna) << person(QStringLiteral("anna müller"))
                                                         << (name | email) << Reasons{};
        // One shared word is not enough: "Anna" agrees, but the other words differ.
        QTest::newRow("other names") << person(anna) << person(QStringLiteral("Anna Meier")) << allRules << Reasons{};
        QTest::newRow("words are not glued together") << person(QStringLiteral("Anna Lena"))
                                                      << person(QStringLiteral("Annalena")) << similar << Reasons{};
        // Without punctuation nothing is left of either name, and two empty results must not count
        // as equal.
        QTest::newRow("names of punctuation only name no one") << person(QStringLiteral("--"))
                                                               << person(QStringLiteral("..")) << similar << Reasons{};

        // Different addresses don't speak against a match; the equal name is enough, here and with
        // all rules below.
        QTest::newRow("two Anna Müllers with other e-mails, by the default rule")
            << person(anna, {QStringLiteral("anna@one.example")}) << person(anna, {QStringLiteral("anna@two.example")})
            << name << Reasons{Match::NameMatch};
        QTest::newRow("two Anna Müllers with other e-mails, by all rules")
            << person(anna, {QStringLiteral("anna@one.example")}) << person(anna, {QStringLiteral("anna@two.example")})
            << allRules << Reasons{Match::NameMatch};

        // The domain is compared without regard to case, and the shared address is the second one
        // of its contact, so more than the first address has to be looked at.
        QTest::newRow("one address under two names, domain in other case")
            << person(anna, {QStringLiteral("a.mueller@Example.ORG")})
            << person(QStringLiteral("A. M."), {QStringLiteral("x@example.org"), QStringLiteral("a.mueller@example.org")})
            << email << Reasons{Match::EmailMatch};
        QTest::newRow("the local part is exact") << person(anna, {QStringLiteral("Anna@example.org")})
                                                 << person(QStringLiteral("Bo"), {QStringLiteral("anna@example.org")})
                                                 << email << Reasons{};
        // The reasons are expected in the order name, e-mail, phone. The helper's default region
        // DE turns 0171 into +49 171, which makes the numbers equal.
        QTest::newRow("all reasons, in order") << person(anna, {QStringLiteral("anna@example.org")}, {QStringLiteral("+49 171 2345678")})
                                               << person(QStringLiteral("muller anna"), {QStringLiteral("anna@example.org")},
                                                         {QStringLiteral("0171 2345678")})
                                               << allRules
                                               << Reasons{Match::NormalizedNameMatch, Match::EmailMatch, Match::PhoneMatch};
        QTest::newRow("role address alone") << person(anna, {QStringLiteral("info@firm.example")})
                                            << person(QStringLiteral("Bernd Schmidt"), {QStringLiteral("Info@firm.example")})
                                            << allRules << Reasons{};
        // Both addresses are identical, yet give no match: a tag after the plus sign doesn't stop
        // "support" from being a role.
        QTest::newRow("role address with a tag, alone") << person(anna, {QStringLiteral("support+tickets@firm.example")})
                                                        << person(QString(), {QStringLiteral("support+tickets@firm.example")})
                                                        << email << Reasons{};
        // A role address can't propose a pair by itself, but once the name does, it is still
        // listed as a reason.
        QTest::newRow("role address beside an equal name") << person(anna, {QStringLiteral("noreply@firm.example")})
                                                           << person(anna, {QStringLiteral("noreply@firm.example")})
                                                           << allRules << Reasons{Match::NameMatch, Match::EmailMatch};

        QTest::newRow("+49 and 0 forms of one number")
            << person(anna, {}, {QStringLiteral("+49 30 1234567")}) << person(QString(), {}, {QStringLiteral("030 1234567")})
            << phone << Reasons{Match::PhoneMatch};
        // 0049 is the international prefix written out; brackets, dashes and spaces don't count,
        // so both read as +49 30 1234567.
        QTest::newRow("0049 and +49 forms of one number")
            << person(QString(), {}, {QStringLiteral("0049 (30) 123-45-67")}) << person(anna, {}, {QStringLiteral("+4930 1234567")})
            << phone << Reasons{Match::PhoneMatch};
        // The extension is dropped for the comparison, so the number matches the bare line.
        QTest::newRow("an extension in words, against a number of its own")
            << person(anna, {}, {QStringLiteral("+49 30 1234567 ext. 5")}) << person(QString(), {}, {QStringLiteral("030 1234567")})
            << phone << Reasons{Match::PhoneMatch};
        // Any of a contact's numbers may match, not just the first, and the equal names come out
        // as NameMatch under the normalized rule as well.
        QTest::newRow("one number among several") << person(anna, {}, {QStringLiteral("0171 111111"), QStringLiteral("030 1234567")})
                                                  << person(anna, {}, {QStringLiteral("+49 30 1234567")}) << (phone | similar)
                                                  << Reasons{Match::NameMatch, Match::PhoneMatch};
        QTest::newRow("other numbers") << person(anna, {}, {QStringLiteral("030 1234567")})
                                       << person(QString(), {}, {QStringLiteral("030 1234568")}) << phone << Reasons{};
        // Two different names on one number look like a household, so the number alone proposes
        // nothing. In the rows above where a number alone sufficed, one of the two had no name.
        QTest::newRow("spouses sharing a landline")
            << person(anna, {QStringLiteral("anna@mueller.example")}, {QStringLiteral("030 1234567")})
            << person(QStringLiteral("Bernd Müller"), {QStringLiteral("bernd@mueller.example")}, {QStringLiteral("+49 30 1234567")})
            << allRules << Reasons{};
        // The shared personal address carries the pair, and the number is then listed as a further
        // reason.
        QTest::newRow("a shared landline counts beside a shared address")
            << person(anna, {QStringLiteral("home@mueller.example")}, {QStringLiteral("030 1234567")})
            << person(QStringLiteral("Bernd Müller"), {QStringLiteral("home@mueller.example")}, {QStringLiteral("+49 30 1234567")})
            << allRules << Reasons{Match::EmailMatch, Match::PhoneMatch};
        // Two weak signs don't add up to a match: neither the role address nor the landline
        // between different names can carry the pair.
        QTest::newRow("a role address and a shared landline are not enough")
            << person(anna, {QStringLiteral("info@firm.example")}, {QStringLiteral("030 1234567")})
            << person(QStringLiteral("Bernd Schmidt"), {QStringLiteral("info@firm.example")}, {QStringLiteral("030 1234567")})
            << allRules << Reasons{};
        // No country has the code 999, so parsing fails and the plain digits are compared: both
        // give 99912345678, which is 11 digits.
        QTest::newRow("numbers that don't parse compare as digits")
            << person(anna, {}, {QStringLiteral("+999 1234 5678")}) << person(QString(), {}, {QStringLiteral("+999-12345678")})
            << phone << Reasons{Match::PhoneMatch};
        // Both give 9991234, equal but with 7 digits one short of the minimum.
        QTest::newRow("... only with at least 8 of them")
            << person(anna, {}, {QStringLiteral("+999 1234")}) << person(QString(), {}, {QStringLiteral("+999 1234")})
            << phone << Reasons{};
        // With no rule set, even identical names must not match.
        QTest::newRow("no rule, no match") << person(anna) << person(anna) << Rules() << Reasons{};
    }
    void pairs()
    {
        QFETCH(AbstractContact::Ptr, first);
        QFETCH(AbstractContact::Ptr, second);
        QFETCH(Rules, rules);
        QFETCH(Reasons, reasons);

        // A third person that matches neither, between them.
        const auto model = modelOf({first, person(QStringLiteral("Zoe Quist"), {QStringLiteral("zoe@example.org")},
                                                  {QStringLiteral("+44 20 7946 0000")}),
                                    second});
        QList<Match> all;
        findDuplicates(model.get(), &all, QString(), rules);
        QList<Match> ofFirst;
        findDuplicates(model.get(), &ofFirst, contactUri(0), rules);
        // A failed QVERIFY in findDuplicates() leaves just that helper, so the test has to stop
        // here by itself instead of judging incomplete results.
        if (QTest::currentTestFailed())
            return;
        // The unrelated person sits in row 1, so the pair under test is in rows 0 and 2.
        const Pairs expected = reasons.isEmpty() ? Pairs{} : Pairs{{0, 2}};
        QCOMPARE(rowPairs(all), expected);
        QCOMPARE(rowPairs(ofFirst), expected);
        // Rows without expected reasons have no match, and first() must not be called on an empty
        // list.
        if (!reasons.isEmpty()) {
            QCOMPARE(all.first().reasonList, reasons);
            QCOMPARE(ofFirst.first().reasonList, reasons);
        }
    }

    void phoneRegionReadsNationalNumbers()
    {
        // Neither contact has a name, so the phone number decides alone. Read as British, 020 7946
        // 0000 becomes +44 20 7946 0000 and matches; read as German it gets +49 and doesn't.
        const auto model = modelOf({person(QString(), {}, {QStringLiteral("020 7946 0000")}),
                                    person(QString(), {}, {QStringLiteral("+44 20 7946 0000")})});
        QList<Match> results;
        findDuplicates(model.get(), &results, QString(), DuplicatesFinder::PhoneRule, QStringLiteral("GB"));
        QCOMPARE(rowPairs(results), (Pairs{{0, 1}}));
        findDuplicates(model.get(), &results, QString(), DuplicatesFinder::PhoneRule, QStringLiteral("DE"));
        QCOMPARE(rowPairs(results), Pairs{});
    }

    void landlineOfAFamily()
    {
        // Three holders of one number, two names: the number proposes nobody, not even
        // the two who share a name; their name does.
        const QString landline = QStringLiteral("030 1234567");
        // "Anna Müller" and "anna muller" normalize to one name, which makes two names among three
        // named holders. The fourth contact has none; against a single holder its number would be
        // enough, here it must stay out.
        const auto model = modelOf({person(QStringLiteral("Anna Müller"), {}, {landline}),
                                    person(QStringLiteral("Bernd Müller"), {}, {landline}),
                                    person(QStringLiteral("anna muller"), {}, {QStringLiteral("+49 30 1234567")}),
                                    person(QString(), {}, {landline})});
        QList<Match> results;
        findDuplicates(model.get(), &results, QString(), DuplicatesFinder::PhoneRule | DuplicatesFinder::NormalizedNameRule);
        // The names alone propose rows 0 and 2; the shared number is then added as their second
        // reason.
        QCOMPARE(rowPairs(results), (Pairs{{0, 2}}));
        QCOMPARE(results.first().reasonList, (Reasons{Match::NormalizedNameMatch, Match::PhoneMatch}));
    }

    void crowdedPersonIsNoCandidate_data()
    {
        QTest::addColumn<int>("contacts");
        QTest::addColumn<bool>("proposed");
        // These two rows fix the limit: a person made of 49 contacts can still be proposed, one of
        // 50 cannot.
        QTest::newRow("49 contacts") << 49 << true;
        QTest::newRow("50 contacts") << 50 << false;
    }
    void crowdedPersonIsNoCandidate()
    {
        QFETCH(int, contacts);
        QFETCH(bool, proposed);
        AbstractContact::List list;
        QStringList uris;
        for (int i = 0; i < contacts; ++i) {
            list.append(person(QStringLiteral("Everybody"), {QStringLiteral("all@example.org")}));
            uris.append(contactUri(i));
        }
        // This last contact stays out of the merge, since its URI isn't in the list. It shares the
        // name with the merged person, so a match is due unless the size forbids it.
        list.append(person(QStringLiteral("Everybody")));
        const auto model = modelOf(list);
        QVERIFY(!PersonManager::instance()->mergeContacts(uris).isEmpty());
        // The model follows the merge at once: one row for the merged person, one for the loose
        // contact.
        QCOMPARE(model->rowCount(), 2);

        QList<Match> results;
        findDuplicates(model.get(), &results, QString(), allRules);
        QCOMPARE(results.size(), proposed ? 1 : 0);
        // The exact rule alone is the default search, without safeguards.
        findDuplicates(model.get(), &results);
        // One match for 49 and for 50 contacts alike, as the size limit doesn't apply to this
        // search.
        QCOMPARE(results.size(), 1);
    }

    // Built by index over all persons, pair by pair against one: both must agree.
    void searchOverAllAgreesWithSearchAgainstEach()
    {
        // The fixed seed gives the same contacts on each run, so a failure can be repeated.
        QRandomGenerator random(7);
        const QStringList names = {QStringLiteral("Anna Müller"), QStringLiteral("müller, anna"), QStringLiteral("Bernd"),
                                   QStringLiteral("BERND"), QString(), QStringLiteral("Chloé Dubois")};
        AbstractContact::List contacts;
        for (int i = 0; i < 120; ++i) {
            // About a third of the contacts draw from the small pool, whose variants differ in
            // case, accents and word order or are empty; the others get a name of their own.
            const QString name = random.bounded(3) == 0 ? names.at(random.bounded(names.size()))
                                                        : QStringLiteral("Person %1").arg(i);
            // 120 draws from 150 addresses make about 48 equal pairs on average (120 * 119 / 2 /
            // 150). About one contact in eight also gets the role address; for the others the
            // second entry is an empty string.
            const QStringList emails = {QStringLiteral("p%1@example.org").arg(random.bounded(150)),
                                        random.bounded(8) == 0 ? QStringLiteral("info@example.org") : QString()};
            // Drawn from 150 numbers too, so some are shared, often between different names; 7
            // becomes "030 5500007".
            const QStringList phones = {QStringLiteral("030 55%1").arg(random.bounded(150), 5, 10, QLatin1Char('0'))};
            contacts.append(person(name, emails, phones));
        }
        const auto model = modelOf(contacts);
        QList<Match> all;
        findDuplicates(model.get(), &all, QString(), allRules);
        // Makes sure there is something to compare: with no matches at all, the loop below would
        // pass without testing anything.
        QVERIFY(all.size() > 20);
        for (int row = 0; row < model->rowCount(); ++row) {
            // Every match that has this row on either side must be found again by the search
            // against this person.
            QList<Match> expected;
            for (const Match &match : std::as_const(all)) {
                if (match.firstIndex.row() == row || match.secondIndex.row() == row)
                    expected.append(match);
            }
            // The full search orders by second row, then first, while the search against one
            // person goes by the other person's row. For row 5, the matches (2, 5) and (5, 9) sort
            // by 2 and 9.
            std::sort(expected.begin(), expected.end(), [row](const Match &a, const Match &b) {
                const auto other = [row](const Match &m) { return m.firstIndex.row() == row ? m.secondIndex.row() : m.firstIndex.row(); };
                return other(a) < other(b);
            });
            QList<Match> ofRow;
            // The single search takes a person's URI, not a row, so the URI is read from the
            // model.
            findDuplicates(model.get(), &ofRow, model->index(row, 0).data(PersonsModel::PersonUriRole).toString(), allRules);
            QCOMPARE(ofRow, expected);
        }
    }

private:
    QTemporaryDir m_dir;
};

// Creates the application object whose event loop the finders need, since start() just posts their
// work.
QTEST_MAIN(DuplicateRulesTest)
#include "tst_duplicaterules.moc"
