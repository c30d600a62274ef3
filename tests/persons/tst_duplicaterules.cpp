// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicategroupstestutils.h"
#include "personstestutils.h"

#include <apartstore.h>

#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

using namespace Amicor;
using namespace PersonsTest;

using Rules = DuplicatesFinder::Rules;


namespace
{
// Checks which persons a duplicate search pairs up, and for which reasons, as matching by name,
// e-mail, phone, normalized name or nickname is switched on. Contacts are built by person(),
// placed in a model by modelOf() and searched through shared helpers, whose matches are compared
// with expected row numbers. A long table covers pairs of persons; further tests cover numbers
// held by many, pairs marked apart, persons merged from many contacts, and the agreement of one
// search over all persons with a search against each. Merges and apart marks outlive a single test
// row, so they have to be undone before the next one runs.
constexpr Rules allRules = DuplicatesFinder::NameRule | DuplicatesFinder::EmailRule | DuplicatesFinder::PhoneRule
    | DuplicatesFinder::NormalizedNameRule | DuplicatesFinder::NicknameRule;

// A contact with a name (unless empty), e-mail addresses and phone numbers.
AbstractContact::Ptr person(const QString &name, const QStringList &emails = {}, const QStringList &phones = {})
{
    QVariantMap properties;
    // An empty name leaves the property out altogether, so the contact is nameless rather than
    // named with an empty string. Rows use this for contacts known by a number or an address
    // alone.
    if (!name.isEmpty())
        properties.insert(AbstractContact::NameProperty, name);
    // The head of the list doubles as the single address, so both properties agree. Only a list
    // without entries is left out: blank strings inside a list are passed on as they are.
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
    // QMap orders its entries by the URI string and not by insertion. Tests that expect fixed
    // rows, such as {0, 2}, therefore rely on contactUri() sorting like the positions in the list,
    // so that row i holds contact i.
    QMap<QString, AbstractContact::Ptr> byUri;
    for (int i = 0; i < contacts.size(); ++i)
        byUri.insert(contactUri(i), contacts.at(i));
    return makeModel(byUri);
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data appended. The two names have to change together, or the test runs without its table.
class DuplicateRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the tests, so none of them runs without a usable
        // directory.
        QVERIFY(m_dir.isValid());
        // The database path is given before any test runs, because later code asks for instance()
        // without a path. The file lies in the temporary directory and goes away with it.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    }

    // Qt Test calls this after each data row as well as after each plain test. Rows reuse the same
    // contact URIs, so contacts merged in one row would otherwise still be one person in the next.
    void cleanup() { unmergeAll(); }

    // Two persons; the reasons they must match with, none when they must not.
    void pairs_data()
    {
        // Each row has to stream its values in the order of these columns and with exactly their
        // types, and pairs() fetches them by the names given here. A mismatch shows up only at run
        // time.
        QTest::addColumn<AbstractContact::Ptr>("first");
        QTest::addColumn<AbstractContact::Ptr>("second");
        QTest::addColumn<Rules>("rules");
        // Reasons are compared as a list, so their order counts: a name or nickname reason comes
        // first, then e-mail, then phone, and compatible names last.
        QTest::addColumn<Reasons>("reasons");

        // Held as Rules and not as bare enumerators, because a streamed value must have the type
        // of its column.
        const Rules name = DuplicatesFinder::NameRule;
        const Rules similar = DuplicatesFinder::NormalizedNameRule;
        const Rules email = DuplicatesFinder::EmailRule;
        const Rules phone = DuplicatesFinder::PhoneRule;
        const QString anna = QStringLiteral("Anna Müller");

        // Once case and accents are ignored, both sides read "anna muller". The names still differ
        // as strings, so the reason is the normalized match and not the plain one.
        QTest::newRow("accents and case") << person(anna) << person(QStringLiteral("ANNA MULLER")) << similar
                                          << Reasons{Match::NormalizedNameMatch};
        QTest::newRow("word order and \"Last, First\"") << person(QStringLiteral("Müller, Anna"))
                                                        << person(QStringLiteral("anna muller")) << similar
                                                        << Reasons{Match::NormalizedNameMatch};
        // The last literal is split before its final "a" because a hex escape takes in every hex
        // digit that follows it, and "a" is one. Joined to the escape, it would change the
        // character instead of ending the name.
        QTest::newRow("compatibility forms and composed accents")
            << person(QStringLiteral("Ｊosé Ｇarcía")) << person(QString::fromUtf8("Jose\xcc\x81 Garci\xcc\x81" "a")) << similar
            << Reasons{Match::NormalizedNameMatch};
        QTest::newRow("precomposed and decomposed accents")
            << person(QStringLiteral("Zoë Kovač")) << person(QString::fromUtf8("ZOE\xcc\x88 KOVAC\xcc\x8c")) << similar
            << Reasons{Match::NormalizedNameMatch};
        // Only the normalized rule is on, yet equal strings are expected to give the plain name
        // reason, and that one alone. The two name reasons don't appear together.
        QTest::newRow("equal names stay a plain name match") << person(anna) << person(anna) << similar
                                                             << Reasons{Match::NameMatch};
        // The parentheses are needed, since << binds tighter than | and would otherwise take the
        // first rule alone.
        QTest::newRow("the exact rule still minds case") << person(anna) << person(QStringLiteral("anna müller"))
                                                         << (name | email) << Reasons{};
        QTest::newRow("other names") << person(anna) << person(QStringLiteral("Anna Meier")) << allRules << Reasons{};
        // Words may change places but not merge: a comparison that simply dropped the blanks would
        // read "annalena" on both sides and wrongly pair the two.
        QTest::newRow("words are not glued together") << person(QStringLiteral("Anna Lena"))
                                                      << person(QStringLiteral("Annalena")) << similar << Reasons{};
        // Without punctuation nothing is left of either name. Two such empty remainders must not
        // count as equal, or all contacts named this way would pair up.
        QTest::newRow("names of punctuation only name no one") << person(QStringLiteral("--"))
                                                               << person(QStringLiteral("..")) << similar << Reasons{};

        // Different addresses don't speak against a match: rules only add reasons, and none of
        // them vetoes a name that is equal.
        QTest::newRow("two Anna Müllers with other e-mails, by the default rule")
            << person(anna, {QStringLiteral("anna@one.example")}) << person(anna, {QStringLiteral("anna@two.example")})
            << name << Reasons{Match::NameMatch};
        QTest::newRow("two Anna Müllers with other e-mails, by all rules")
            << person(anna, {QStringLiteral("anna@one.example")}) << person(anna, {QStringLiteral("anna@two.example")})
            << allRules << Reasons{Match::NameMatch};

        // The first addresses differ, and only the second entry of the other contact fits. The row
        // thus fails if the search looks at the single e-mail property instead of the whole list,
        // or if it minds the case of the domain.
        QTest::newRow("one address under two names, domain in other case")
            << person(anna, {QStringLiteral("a.mueller@Example.ORG")})
            << person(QStringLiteral("A. M."), {QStringLiteral("x@example.org"), QStringLiteral("a.mueller@example.org")})
            << email << Reasons{Match::EmailMatch};
        QTest::newRow("the local part in any case") << person(QStringLiteral("Bob Smith"), {QStringLiteral("Bob.Smith@EXAMPLE.com")})
                                                    << person(QStringLiteral("Smith"), {QStringLiteral("bob.smith@example.com")})
                                                    << email << Reasons{Match::EmailMatch};
        // ExactEmailRule works together with EmailRule and narrows it. With EmailRule alone these
        // two addresses would match, as the row before shows for Bob.Smith and bob.smith. It is
        // not part of allRules.
        QTest::newRow("the local part exact, when asked for")
            << person(anna, {QStringLiteral("Anna@example.org")}) << person(QStringLiteral("Bo"), {QStringLiteral("anna@example.org")})
            << (email | DuplicatesFinder::ExactEmailRule) << Reasons{};
        QTest::newRow("all reasons, in order") << person(anna, {QStringLiteral("anna@example.org")}, {QStringLiteral("+49 171 2345678")})
                                               << person(QStringLiteral("muller anna"), {QStringLiteral("anna@example.org")},
                                                         {QStringLiteral("0171 2345678")})
                                               << allRules
                                               << Reasons{Match::NormalizedNameMatch, Match::EmailMatch, Match::PhoneMatch};
        // An address such as info@ is shared by many people, so it proves nothing between two
        // different names, even under all rules.
        QTest::newRow("role address alone") << person(anna, {QStringLiteral("info@firm.example")})
                                            << person(QStringLiteral("Bernd Schmidt"), {QStringLiteral("Info@firm.example")})
                                            << allRules << Reasons{};
        // The tag after the plus sign doesn't turn a role address into a personal one:
        // support+tickets is judged like support. The second contact has no name that could back
        // the match.
        QTest::newRow("role address with a tag, alone") << person(anna, {QStringLiteral("support+tickets@firm.example")})
                                                        << person(QString(), {QStringLiteral("support+tickets@firm.example")})
                                                        << email << Reasons{};
        // Beside an equal name the role address is reported as a second reason. It is too weak to
        // make a pair but not hidden once another reason has made one.
        QTest::newRow("role address beside an equal name") << person(anna, {QStringLiteral("noreply@firm.example")})
                                                           << person(anna, {QStringLiteral("noreply@firm.example")})
                                                           << allRules << Reasons{Match::NameMatch, Match::EmailMatch};

        // With Germany as the region, 030 1234567 loses its leading 0 and becomes +49 30 1234567.
        // pairs() passes no region, so the rows that mix 0 and +49 forms need numbers to be read
        // as German when none is given.
        QTest::newRow("+49 and 0 forms of one number")
            << person(anna, {}, {QStringLiteral("+49 30 1234567")}) << person(QString(), {}, {QStringLiteral("030 1234567")})
            << phone << Reasons{Match::PhoneMatch};
        QTest::newRow("0049 and +49 forms of one number")
            << person(QString(), {}, {QStringLiteral("0049 (30) 123-45-67")}) << person(anna, {}, {QStringLiteral("+4930 1234567")})
            << phone << Reasons{Match::PhoneMatch};
        // The extension is left out of the comparison, so +49 30 1234567 remains on the first side
        // and equals the national form on the other.
        QTest::newRow("an extension in words, against a number of its own")
            << person(anna, {}, {QStringLiteral("+49 30 1234567 ext. 5")}) << person(QString(), {}, {QStringLiteral("030 1234567")})
            << phone << Reasons{Match::PhoneMatch};
        QTest::newRow("one number among several") << person(anna, {}, {QStringLiteral("0171 111111"), QStringLiteral("030 1234567")})
                                                  << person(anna, {}, {QStringLiteral("+49 30 1234567")}) << (phone | similar)
                                                  << Reasons{Match::NameMatch, Match::PhoneMatch};
        QTest::newRow("other numbers") << person(anna, {}, {QStringLiteral("030 1234567")})
                                       << person(QString(), {}, {QStringLiteral("030 1234568")}) << phone << Reasons{};
        // Anna and Bernd are two full given names that contradict each other, so the shared number
        // is taken as a household's and gives no match. Their addresses differ too, which leaves
        // no other reason.
        QTest::newRow("spouses sharing a landline")
            << person(anna, {QStringLiteral("anna@mueller.example")}, {QStringLiteral("030 1234567")})
            << person(QStringLiteral("Bernd Müller"), {QStringLiteral("bernd@mueller.example")}, {QStringLiteral("+49 30 1234567")})
            << allRules << Reasons{};
        // The same two names as in the row before, but now with a common personal address. That
        // makes the pair, and the number, too weak alone, is then listed after it.
        QTest::newRow("a shared landline counts beside a shared address")
            << person(anna, {QStringLiteral("home@mueller.example")}, {QStringLiteral("030 1234567")})
            << person(QStringLiteral("Bernd Müller"), {QStringLiteral("home@mueller.example")}, {QStringLiteral("+49 30 1234567")})
            << allRules << Reasons{Match::EmailMatch, Match::PhoneMatch};
        // Two weak signs don't hold each other up: the role address needs a stronger reason beside
        // it, and so does a number shared by persons of different names.
        QTest::newRow("a role address and a shared landline are not enough")
            << person(anna, {QStringLiteral("info@firm.example")}, {QStringLiteral("030 1234567")})
            << person(QStringLiteral("Bernd Schmidt"), {QStringLiteral("info@firm.example")}, {QStringLiteral("030 1234567")})
            << allRules << Reasons{};
        // Formatting is dropped and both sides leave 99912345678, eleven digits and so above the
        // minimum of eight that the next row tests.
        QTest::newRow("numbers that don't parse compare as digits")
            << person(anna, {}, {QStringLiteral("+999 1234 5678")}) << person(QString(), {}, {QStringLiteral("+999-12345678")})
            << phone << Reasons{Match::PhoneMatch};
        // 9991234 has only seven digits, one short of the minimum, so even identical strings don't
        // match.
        QTest::newRow("... only with at least 8 of them")
            << person(anna, {}, {QStringLiteral("+999 1234")}) << person(QString(), {}, {QStringLiteral("+999 1234")})
            << phone << Reasons{};
        // An empty set of rules doesn't fall back to the default one: even equal names stay
        // unmatched.
        QTest::newRow("no rule, no match") << person(anna) << person(anna) << Rules() << Reasons{};

        // A shared number pairs compatible names alone.
        const Reasons phoneOfCompatibleNames{Match::PhoneMatch, Match::CompatibleNamesMatch};
        // PhoneRule alone is enough here, as the check for compatible names comes with it and has
        // no rule of its own. "J." fits "Jörg" and the family names are equal, so the number
        // counts and both reasons are reported.
        QTest::newRow("an initial and the full given name")
            << person(QStringLiteral("Jörg Schmidt"), {}, {QStringLiteral("+49 30 1234567")})
            << person(QStringLiteral("J. Schmidt"), {}, {QStringLiteral("0049 30 1234567")}) << phone << phoneOfCompatibleNames;
        QTest::newRow("an initial is compatible with any given name of it")
            << person(QStringLiteral("J. Schmidt"), {}, {QStringLiteral("030 1234567")})
            << person(QStringLiteral("Jana Schmidt"), {}, {QStringLiteral("+49 30 1234567")}) << allRules << phoneOfCompatibleNames;
        // A name of one word may be either part of the full name. "Schmidt" is accepted here as
        // the family name, and "Jörg" in the next row as the given name.
        QTest::newRow("the family name alone") << person(QStringLiteral("Schmidt"), {}, {QStringLiteral("030 1234567")})
                                               << person(QStringLiteral("Schmidt, Jörg"), {}, {QStringLiteral("030 1234567")})
                                               << allRules << phoneOfCompatibleNames;
        QTest::newRow("the given name alone") << person(QStringLiteral("Jörg"), {}, {QStringLiteral("030 1234567")})
                                              << person(QStringLiteral("Jörg Schmidt"), {}, {QStringLiteral("030 1234567")})
                                              << allRules << phoneOfCompatibleNames;
        // A name that only repeats a phone number says nothing about the person, so the contact is
        // treated like one without a name. The number then pairs it without the reason for
        // compatible names.
        QTest::newRow("a phone's card named by its number")
            << person(QStringLiteral("+49 170 5550001"), {}, {QStringLiteral("+49 170 5550001")})
            << person(QStringLiteral("Kai Wolf"), {}, {QStringLiteral("0170 5550001")}) << allRules << Reasons{Match::PhoneMatch};
        QTest::newRow("a card named by its address")
            << person(QStringLiteral("kai@wolf.example"), {QStringLiteral("kai@wolf.example")}, {QStringLiteral("0170 5550001")})
            << person(QStringLiteral("Kai Wolf"), {}, {QStringLiteral("+49 170 5550001")}) << allRules << Reasons{Match::PhoneMatch};
        // With "Dr." and "Jr." set aside, "Jörg Schmidt" is left against "J. Schmidt", which is
        // the case of an initial above. Kept as words, they would pass for given or family names.
        QTest::newRow("titles and suffixes name no one")
            << person(QStringLiteral("Dr. Jörg Schmidt Jr."), {}, {QStringLiteral("030 1234567")})
            << person(QStringLiteral("Schmidt, J."), {}, {QStringLiteral("030 1234567")}) << allRules << phoneOfCompatibleNames;
        QTest::newRow("other initials") << person(QStringLiteral("M. Schmidt"), {}, {QStringLiteral("030 1234567")})
                                        << person(QStringLiteral("Jörg Schmidt"), {}, {QStringLiteral("030 1234567")})
                                        << allRules << Reasons{};
        // Family names have to be equal. A difference of one letter, as in Schmidt and Schmitt, is
        // enough to keep the number from counting.
        QTest::newRow("other family names") << person(QStringLiteral("Jörg Schmidt"), {}, {QStringLiteral("030 1234567")})
                                            << person(QStringLiteral("Jörg Schmitt"), {}, {QStringLiteral("030 1234567")})
                                            << allRules << Reasons{};
        // An equal family name and a shared number don't suffice when both given names are written
        // out and differ.
        QTest::newRow("spouses of one family name sharing a landline")
            << person(QStringLiteral("Lars Becker"), {}, {QStringLiteral("030 7654321")})
            << person(QStringLiteral("Maria Becker"), {}, {QStringLiteral("+49 30 7654321")}) << allRules << Reasons{};

        // Nicknames: given names one through the table, family names equal.
        const Rules nickname = DuplicatesFinder::NicknameRule;
        // A nickname match needs no shared address or number: the rule makes the pair alone, from
        // two names without any other data.
        QTest::newRow("German pet form") << person(QStringLiteral("Jogi Löw")) << person(QStringLiteral("Jürgen Löw")) << nickname
                                         << Reasons{Match::NicknameMatch};
        QTest::newRow("English short form") << person(QStringLiteral("Tom Fischer")) << person(QStringLiteral("Thomas Fischer"))
                                            << allRules << Reasons{Match::NicknameMatch};
        QTest::newRow("German short form, other case") << person(QStringLiteral("ANDI WOLF")) << person(QStringLiteral("Andreas Wolf"))
                                                       << nickname << Reasons{Match::NicknameMatch};
        QTest::newRow("English, family name first") << person(QStringLiteral("Bob Smith")) << person(QStringLiteral("Smith, Robert"))
                                                    << nickname << Reasons{Match::NicknameMatch};
        // Neither side has the full form. Bill and Will match because both are short for William,
        // so looking up one name to find the other directly would not do.
        QTest::newRow("two short forms of one name") << person(QStringLiteral("Bill Turner")) << person(QStringLiteral("Will Turner"))
                                                     << nickname << Reasons{Match::NicknameMatch};
        QTest::newRow("a nickname beside a shared address")
            << person(QStringLiteral("Bob Smith"), {QStringLiteral("bob@smith.example")})
            << person(QStringLiteral("Robert Smith"), {QStringLiteral("Bob@smith.example")}) << allRules
            << Reasons{Match::NicknameMatch, Match::EmailMatch};
        QTest::newRow("nicknames of other families") << person(QStringLiteral("Bob Smith")) << person(QStringLiteral("Robert Jones"))
                                                     << allRules << Reasons{};
        // The reverse of the nickname rows: every other rule is on, and the pair still has to stay
        // unmatched without NicknameRule.
        QTest::newRow("nicknames are opt-in") << person(QStringLiteral("Bob Smith")) << person(QStringLiteral("Robert Smith"))
                                              << (name | similar | email | phone) << Reasons{};
        // The table serves given names only. "Will" and "William" are family names here and differ
        // as strings, so the equal given name Anna doesn't help.
        QTest::newRow("a table name as family name is compared exactly")
            << person(QStringLiteral("Anna Will")) << person(QStringLiteral("Anna William")) << allRules << Reasons{};
        QTest::newRow("a table name as family name, given names one") << person(QStringLiteral("Tom Will"))
                                                                      << person(QStringLiteral("Thomas Will")) << nickname
                                                                      << Reasons{Match::NicknameMatch};
        // Two names that stand together in the table are not equal for that reason alone:
        // Christian and Christina are each a full name of their own.
        QTest::newRow("names of one line are not all one") << person(QStringLiteral("Christian Wolf"))
                                                           << person(QStringLiteral("Christina Wolf")) << allRules << Reasons{};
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
        // The same question is put twice, once over all persons and once against the first contact
        // only, and both answers have to be the same.
        QList<Match> all;
        findDuplicates(model.get(), &all, QString(), rules);
        QList<Match> ofFirst;
        findDuplicates(model.get(), &ofFirst, contactUri(0), rules);
        // A failed check inside a helper returns from that helper only. Without this test the code
        // would go on and read results that were never delivered.
        if (QTest::currentTestFailed())
            return;
        const Pairs expected = reasons.isEmpty() ? Pairs{} : Pairs{{0, 2}};
        QCOMPARE(rowPairs(all), expected);
        QCOMPARE(rowPairs(ofFirst), expected);
        // Guards first(), which must not be called on an empty list. Where no reason is expected,
        // the comparison of the pairs has already settled the case.
        if (!reasons.isEmpty()) {
            QCOMPARE(all.first().reasonList, reasons);
            QCOMPARE(ofFirst.first().reasonList, reasons);
        }
    }

    void phoneRegionReadsNationalNumbers()
    {
        // Read as a British number, 020 7946 0000 becomes +44 20 7946 0000 and equals the second
        // contact's. Read as a German one it starts with +49 and differs.
        const auto model = modelOf({person(QString(), {}, {QStringLiteral("020 7946 0000")}),
                                    person(QString(), {}, {QStringLiteral("+44 20 7946 0000")})});
        QList<Match> results;
        findDuplicates(model.get(), &results, QString(), DuplicatesFinder::PhoneRule, QStringLiteral("GB"));
        QCOMPARE(rowPairs(results), (Pairs{{0, 1}}));
        // The list still holds the pair of the British search, so this call also shows that old
        // results are replaced and not added to.
        findDuplicates(model.get(), &results, QString(), DuplicatesFinder::PhoneRule, QStringLiteral("DE"));
        QCOMPARE(rowPairs(results), Pairs{});
    }

    void landlineOfAFamily()
    {
        // Three holders of one number, two names: the number proposes nobody, not even
        // the two who share a name; their name does.
        const QString landline = QStringLiteral("030 1234567");
        const auto model = modelOf({person(QStringLiteral("Anna Müller"), {}, {landline}),
                                    person(QStringLiteral("Bernd Müller"), {}, {landline}),
                                    person(QStringLiteral("anna muller"), {}, {QStringLiteral("+49 30 1234567")}),
                                    person(QString(), {}, {landline})});
        QList<Match> results;
        findDuplicates(model.get(), &results, QString(), DuplicatesFinder::PhoneRule | DuplicatesFinder::NormalizedNameRule);
        QCOMPARE(rowPairs(results), (Pairs{{0, 2}}));
        // The number is listed for rows 0 and 2 because their names have already made the pair.
        // The nameless row 3 stays alone: a number held under two different names no longer tells
        // whose it is.
        QCOMPARE(results.first().reasonList, (Reasons{Match::NormalizedNameMatch, Match::PhoneMatch}));
    }

    void familyAndFirmNumbers_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<Pairs>("pairs");
        // "Becker" would fit Lars as well as Maria. As those two contradict each other, the number
        // pairs nobody, not even the bare family name with one of them.
        QTest::newRow("a family name alone beside the family's landline")
            << QStringList{QStringLiteral("Lars Becker"), QStringLiteral("Maria Becker"), QStringLiteral("Becker")} << Pairs{};
        // "M. Becker" could only be Maria, but the number is already known to belong to more than
        // one person, so an initial is not enough.
        QTest::newRow("an initial beside a family's landline")
            << QStringList{QStringLiteral("Lars Becker"), QStringLiteral("Maria Becker"), QStringLiteral("M. Becker")} << Pairs{};
        // The test switches on neither of the two name rules, so the pair {1, 2} has to come about
        // without them, from the same full name written in another order.
        QTest::newRow("full names of one person beside the family's")
            << QStringList{QStringLiteral("Lars Becker"), QStringLiteral("Maria Becker"), QStringLiteral("becker, maria")}
            << Pairs{{1, 2}};
        // No two of the three contradict each other: "Michael" fits as a given name alone, and
        // Mike is a short form of Michael. All three pairs are thus expected, ordered by later row
        // and then by earlier row.
        QTest::newRow("a short form and a given name alone beside the full name")
            << QStringList{QStringLiteral("Michael Smith"), QStringLiteral("Michael"), QStringLiteral("Smith, Mike")}
            << Pairs{{0, 1}, {0, 2}, {1, 2}};
        QTest::newRow("a switchboard shared by five persons")
            << QStringList{QStringLiteral("Anna Müller"), QStringLiteral("Bernd Schmidt"), QStringLiteral("Chloé Dubois"),
                           QStringLiteral("Dieter Wolf"), QStringLiteral("Eva Klein")}
            << Pairs{};
        QStringList crowd;
        for (int i = 0; i < 25; ++i) // more holders than a number of one person has
            crowd.append(QStringLiteral("Anna Müller"));
        // The names are equal, but NameRule is not among the rules of the test. The number would
        // have to carry the pairs alone and has too many holders for that.
        QTest::newRow("a number of too many holders counts only beside a name") << crowd << Pairs{};
    }
    void familyAndFirmNumbers()
    {
        QFETCH(QStringList, names);
        QFETCH(Pairs, pairs);
        AbstractContact::List contacts;
        for (const QString &name : names)
            contacts.append(person(name, {}, {QStringLiteral("+49 30 7654321")}));
        const auto model = modelOf(contacts);
        const Rules rules = DuplicatesFinder::PhoneRule | DuplicatesFinder::NicknameRule;
        Search search;
        searchAll(model.get(), rules, &search);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rowPairs(search.matches), pairs);
    }

    // A pair marked apart links no group, whichever rule found it; a third person still joins both.
    void groupsKeepMarkedPairsApart_data()
    {
        QTest::addColumn<Rules>("rules");
        // The conversion is needed because a bare enumerator has the type of the enum and not that
        // of the column.
        QTest::newRow("the default rule") << Rules(DuplicatesFinder::NameRule);
        QTest::newRow("all rules") << allRules;
    }
    void groupsKeepMarkedPairsApart()
    {
        QFETCH(Rules, rules);
        const QString anna = QStringLiteral("Anna Müller");
        const auto model = modelOf({person(anna), person(anna), person(QStringLiteral("Bernd")), person(QStringLiteral("Bernd")),
                                    person(QStringLiteral("Bernd"))});
        ApartStore *apart = ApartStore::instance();
        QVERIFY(apart->markApart(contactUri(0), {contactUri(1)}));
        QVERIFY(apart->markApart(contactUri(2), {contactUri(3)}));
        Search search;
        searchAll(model.get(), rules, &search);
        // The marks are taken back before the check that may return, so a failed search doesn't
        // leave them to the next row, which uses the same URIs.
        QVERIFY(apart->unmarkApart(contactUri(0), {contactUri(1)}));
        QVERIFY(apart->unmarkApart(contactUri(2), {contactUri(3)}));
        if (QTest::currentTestFailed())
            return;
        RowReasons reasons;
        // Rows 2 and 3 are marked apart and share a group only through row 4, which matches both.
        // Rows 0 and 1 have no such third person and form no group. The pair {2, 3} is accordingly
        // missing from the matches below.
        QCOMPARE(rowsOf(search.groups, &reasons), (RowGroups{{2, 3, 4}}));
        QCOMPARE(rowPairs(search.matches), (Pairs{{2, 4}, {3, 4}}));
    }

    void crowdedPersonIsNoCandidate_data()
    {
        QTest::addColumn<int>("contacts");
        QTest::addColumn<bool>("proposed");
        // The two rows sit on either side of the limit: a person of 49 contacts is still proposed,
        // one of 50 no longer.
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
        // This contact has the same name but stays out of the list of URIs to merge, so it remains
        // a person of its own that the merged one can match.
        list.append(person(QStringLiteral("Everybody")));
        const auto model = modelOf(list);
        QVERIFY(!PersonManager::instance()->mergeContacts(uris).isEmpty());
        // The merged person and the single contact are left, so there is one possible pair and the
        // counts below can only be 0 or 1.
        QCOMPARE(model->rowCount(), 2);

        QList<Match> results;
        findDuplicates(model.get(), &results, QString(), allRules);
        QCOMPARE(results.size(), proposed ? 1 : 0);
        // The exact rule alone is the default search, without safeguards.
        findDuplicates(model.get(), &results);
        QCOMPARE(results.size(), 1);
    }

    // Built by index over all persons, pair by pair against one: both must agree.
    void searchOverAllAgreesWithSearchAgainstEach()
    {
        // The fixed seed gives the same contacts on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        // The pool mixes spellings that different rules bring together with entries that name
        // nobody: a blank, a number and plain punctuation.
        const QStringList names = {QStringLiteral("Anna Müller"), QStringLiteral("müller, anna"), QStringLiteral("Bernd"),
                                   QStringLiteral("BERND"), QString(), QStringLiteral("Chloé Dubois"),
                                   QStringLiteral("Bob Smith"), QStringLiteral("Robert Smith"), QStringLiteral("R. Smith"),
                                   QStringLiteral("Smith"), QStringLiteral("0301234567"), QStringLiteral("?!")};
        AbstractContact::List contacts;
        for (int i = 0; i < 120; ++i) {
            // About one contact in three takes a name from the pool. The others get a number of
            // their own in the name, so that they pair by address or phone if at all.
            const QString name = random.bounded(3) == 0 ? names.at(random.bounded(names.size()))
                                                        : QStringLiteral("Person %1").arg(i);
            const QStringList emails = {QStringLiteral("%1%2@example.org").arg(random.bounded(2) ? QLatin1Char('p') : QLatin1Char('P')).arg(random.bounded(150)),
                                        random.bounded(8) == 0 ? QStringLiteral("info@example.org") : QString()};
            // A firm's switchboard, held by more persons than a number may pair alone.
            const QStringList phones = {QStringLiteral("030 55%1").arg(random.bounded(150), 5, 10, QLatin1Char('0')),
                                        random.bounded(4) == 0 ? QStringLiteral("030 7770000") : QString()};
            // Both lists have two entries, and the second is mostly a blank string. person() keeps
            // it, so the search meets blanks beside real values.
            contacts.append(person(name, emails, phones));
        }
        // Compatible names sharing a number, among the rows of the same name.
        contacts.insert(40, person(QStringLiteral("J. Schmidt"), {}, {QStringLiteral("030 9990001")}));
        // Inserted after the one at 40, this contact lands at 80 and leaves the other in place. In
        // the reverse order it would be pushed on to 81.
        contacts.insert(80, person(QStringLiteral("Jörg Schmidt"), {}, {QStringLiteral("+49 30 9990001")}));
        const auto model = modelOf(contacts);
        Search search;
        searchAll(model.get(), allRules, &search);
        if (QTest::currentTestFailed())
            return;
        const QList<Match> &all = search.matches;
        // Guards against a draw with hardly any matches, for which the comparisons below would
        // hold without proving much. The next check does the same for the rarer reason.
        QVERIFY(all.size() > 20);
        QVERIFY(std::any_of(all.cbegin(), all.cend(), [](const Match &m) { return m.reasonList.contains(Match::CompatibleNamesMatch); }));
        RowReasons reasons;
        RowReasons expectedReasons;
        QCOMPARE(rowsOf(search.groups, &reasons), referenceGroups(all, model->rowCount(), &expectedReasons));
        QCOMPARE(reasons, expectedReasons);
        for (int row = 0; row < model->rowCount(); ++row) {
            QList<Match> expected;
            for (const Match &match : std::as_const(all)) {
                if (match.firstIndex.row() == row || match.secondIndex.row() == row)
                    expected.append(match);
            }
            // Searching against one person is expected to list matches by the other person's row.
            // The inner lambda picks the side that isn't this row: for row 5, the matches (9, 5)
            // and (5, 2) are sorted by 9 and 2, so the second comes first.
            std::sort(expected.begin(), expected.end(), [row](const Match &a, const Match &b) {
                const auto other = [row](const Match &m) { return m.firstIndex.row() == row ? m.secondIndex.row() : m.firstIndex.row(); };
                return other(a) < other(b);
            });
            QList<Match> ofRow;
            // The URI is read from the row itself, so the loop needs no assumption about which
            // contact ended up there.
            findDuplicates(model.get(), &ofRow, model->index(row, 0).data(PersonsModel::PersonUriRole).toString(), allRules);
            QCOMPARE(ofRow, expected);
        }
    }

private:
    // Created with the test object, thus before initTestCase(), and removed from disk when that
    // object is destroyed.
    QTemporaryDir m_dir;
};

// The class is declared with Q_OBJECT in a source file, so the generated code has to be included
// below, after the class is complete.
QTEST_MAIN(DuplicateRulesTest)
#include "tst_duplicaterules.moc"
