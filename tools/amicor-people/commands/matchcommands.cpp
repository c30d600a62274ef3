// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchcommands.h"

#include "commandsupport.h"
#include "peopletool.h"
#include "personaddress.h"

#include <apartstore.h>
#include <personmanager.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <utility>

using namespace Amicor;

namespace
{
// Keeps the user's word that two people are different, and reads the rules that duplicates are
// compared by. The commands turn their arguments into URIs with PersonAddress, widen persons into
// their contacts, and ask PersonManager which contacts are merged. Marks are set and cleared in
// ApartStore between single contacts, so two persons are apart through the pairs of their
// contacts. The remaining functions serve the merge commands: they read --rules, --region and
// --apart from a call, and split contacts off with a mark.
const QString s_rules = QStringLiteral("rules");
// Binding a reference reads nothing from the string, so the order in which globals are initialized
// doesn't matter here.
const QString &s_region = CommandOption::region;
const QString s_apart = QStringLiteral("apart");

// The names of the rules on the command line.
const QList<std::pair<QString, DuplicatesFinder::Rule>> s_ruleNames = {
    {QStringLiteral("name"), DuplicatesFinder::NameRule},
    {QStringLiteral("email"), DuplicatesFinder::EmailRule},
    {QStringLiteral("phone"), DuplicatesFinder::PhoneRule},
    {QStringLiteral("fuzzy-name"), DuplicatesFinder::NormalizedNameRule},
    {QStringLiteral("nickname"), DuplicatesFinder::NicknameRule},
};

using Pairs = QList<std::pair<QString, QString>>;

QJsonObject pairObject(const QString &contact, const QString &other)
{
    return {{QStringLiteral("contactUri"), contact}, {QStringLiteral("otherContactUri"), other}};
}

// One listing of marked pairs, held in JSON under \a key.
void writePairs(PeopleTool &tool, const QString &key, const QString &otherHeader, const Pairs &pairs)
{
    tool.out().beginList(key, {QStringLiteral("CONTACT"), otherHeader});
    for (const auto &pair : pairs) {
        // Structured bindings can't be captured in C++17.
        const QString &contact = pair.first;
        const QString &other = pair.second;
        // The first callable builds the JSON form, the second the table row, whose cells must keep
        // the order of the headers above.
        tool.out().record([&] { return pairObject(contact, other); }, [&] { return QStringList{contact, other}; });
    }
}

// Marks every contact of the first argument apart from every contact of the second. For a person
// of contacts a and b against a lone contact c, the pairs are a–c and b–c. All pairs are checked
// before the first mark is written, so a refusal leaves the store as it was.
int apart(PeopleTool &tool, const Invocation &call)
{
    QStringList uris;
    if (!tool.loadModel() || !PersonAddress(tool).resolveAll(call.arguments, &uris))
        return PeopleTool::Failure;
    // The command table lets exactly two arguments through, which both at() calls rely on.
    const QString &uri = uris.at(0);
    const QString &otherUri = uris.at(1);
    const QStringList contacts = PersonAddress::contactsOf(uri);
    const QStringList others = PersonAddress::contactsOf(otherUri);
    PersonManager *merges = PersonManager::instance();
    Pairs pairs;
    for (const QString &contact : contacts) {
        const QString person = merges->personUriForContact(contact);
        for (const QString &other : others) {
            // A contact outside any merged person has a null person URI. Without the isNull()
            // test, two unmerged contacts would compare equal and be refused as one person.
            if (other == contact || (!person.isNull() && merges->personUriForContact(other) == person))
                return PeopleTool::fail(QStringLiteral("\"%1\" and \"%2\" are one person; unmerge them first").arg(call.arguments.at(0), call.arguments.at(1)));
            pairs.append({contact, other});
        }
    }
    for (const QString &contact : contacts) {
        if (!ApartStore::instance()->markApart(contact, others))
            return PeopleTool::fail(QStringLiteral("could not remember that \"%1\" and \"%2\" are different people: %3")
                                        .arg(uri, otherUri, ApartStore::instance()->errorString()));
    }
    writePairs(tool, QStringLiteral("marked"), QStringLiteral("APART FROM"), pairs);
    tool.out().summary(QStringLiteral("Marked %1 of contacts apart.").arg(counted(pairs.size(), "pair", "pairs")));
    return PeopleTool::Success;
}

// Collects the marks that really exist between the two sides and clears just those.
int unapart(PeopleTool &tool, const Invocation &call)
{
    if (!tool.loadModel(true))
        return PeopleTool::Failure;
    // A contact gone from its source keeps its marks: its URI still names it here.
    QStringList uris;
    const PersonAddress address(tool);
    for (const QString &argument : call.arguments) {
        // Only a contact's URI can stand in for a row that is gone, because marks are held between
        // contacts. Search terms, person URIs and URIs that still have a row take the usual way
        // through resolveAll().
        const bool gone = PersonAddress::looksLikeUri(argument) && !PersonAddress::isPersonUri(argument) && !address.resolve(argument).isValid();
        if (gone)
            uris.append(argument);
        else if (!address.resolveAll({argument}, &uris))
            return PeopleTool::Failure;
    }
    ApartStore *store = ApartStore::instance();
    const QStringList others = PersonAddress::contactsOf(uris.at(1));
    Pairs pairs;
    for (const QString &contact : PersonAddress::contactsOf(uris.at(0))) {
        QStringList marked;
        for (const QString &other : others) {
            // The list and the count show the marks found, not every possible pair: with a and b
            // on one side, c and d on the other, and only a–c marked, one pair is reported.
            if (store->isApart(contact, other)) {
                marked.append(other);
                pairs.append({contact, other});
            }
        }
        if (!marked.isEmpty() && !store->unmarkApart(contact, marked))
            return PeopleTool::fail(QStringLiteral("could not forget that \"%1\" and \"%2\" are different people: %3")
                                        .arg(uris.at(0), uris.at(1), store->errorString()));
    }
    // Nothing to take away counts as a failure, so a script can tell it from a mark that was
    // removed.
    if (pairs.isEmpty())
        return PeopleTool::fail(QStringLiteral("\"%1\" and \"%2\" are not marked apart").arg(call.arguments.at(0), call.arguments.at(1)));
    writePairs(tool, QStringLiteral("unmarked"), QStringLiteral("NO LONGER APART FROM"), pairs);
    tool.out().summary(QStringLiteral("Took %1 away.").arg(counted(pairs.size(), "mark", "marks")));
    return PeopleTool::Success;
}
} // namespace

CommandFamily matchCommands()
{
    CommandFamily family;
    // The help text spells out the rule names by hand, so a rule added to s_ruleNames has to be
    // added here too.
    family.options = {
        {s_rules, QStringLiteral("With duplicates and merge --duplicates: compare by the rules <list>, comma-separated: "
                                 "name (the default), email, phone, fuzzy-name, nickname."),
         QStringLiteral("list")},
        {s_region, QStringLiteral("With --rules, and with search terms: read numbers without a country code as of the country <code> (\"DE\"; "
                                  "default: your locale's)."),
         QStringLiteral("code")},
        {s_apart, QStringLiteral("With unmerge: also remember that the contact is someone else.")},
    };
    // The two numbers are the fewest and the most arguments a command takes.
    family.commands = {
        {QStringLiteral("apart"), QStringLiteral("PERSON PERSON"), QStringLiteral("remember that two persons or contacts are different people"), 2, 2, {}, apart},
        {QStringLiteral("unapart"), QStringLiteral("PERSON PERSON"), QStringLiteral("forget that they are"), 2, 2, {}, unapart},
    };
    return family;
}

// The commands named here belong to other families, which is why they have to be in the table
// before this runs.
void allowMatchOptions(CommandTable &table)
{
    for (const QString &command : {QStringLiteral("duplicates"), QStringLiteral("merge")}) {
        table.allowOption(command, s_rules);
        table.allowOption(command, s_region);
    }
    table.allowOption(QStringLiteral("unmerge"), s_apart);
    // Search terms read numbers by the region too.
    for (const QString &command : {QStringLiteral("phone"), QStringLiteral("email"), QStringLiteral("list"), QStringLiteral("contacts")})
        table.allowOption(command, s_region);
}

std::optional<DuplicateRules> duplicateRules(const Invocation &call)
{
    if (!call.isSet(s_rules)) {
        // Without --rules a region would have no effect on the default comparison, so it is
        // refused rather than ignored.
        if (call.isSet(s_region)) {
            PeopleTool::usageError(QStringLiteral("--region goes with --rules"));
            return std::nullopt;
        }
        return DuplicateRules{};
    }
    // The empty braces start from no rule at all, so the names given replace the default: "email"
    // compares by email alone, not by name and email.
    DuplicateRules rules{{}, call.value(s_region)};
    const QStringList names = call.value(s_rules).split(QLatin1Char(','));
    for (const QString &name : names) {
        // Trimming allows "email, phone", which splits into "email" and " phone". A trailing comma
        // leaves an empty name, which matches no rule and ends in the usage error.
        const auto named = [&](const auto &rule) { return rule.first == name.trimmed(); };
        const auto rule = std::find_if(s_ruleNames.cbegin(), s_ruleNames.cend(), named);
        if (rule == s_ruleNames.cend()) {
            QStringList known;
            for (const auto &[knownName, value] : s_ruleNames)
                known.append(knownName);
            PeopleTool::usageError(QStringLiteral("unknown rule \"%1\" (the rules are %2)").arg(name, known.join(QLatin1String(", "))));
            return std::nullopt;
        }
        // Rules are flags, so naming one twice changes nothing.
        rules.rules |= rule->second;
    }
    return rules;
}

// unmerge asks this before it checks its own arguments, and hands the whole call to unmergeApart()
// when it is true.
bool marksApart(const Invocation &call)
{
    return call.isSet(s_apart);
}

// Works one contact at a time, where the plain unmerge hands all of them to the store at once. For
// a person of a, b and c and the arguments a and b, a leaves first and is marked apart from b and
// c; then b leaves and is marked apart from c.
int unmergeApart(PeopleTool &tool, const Invocation &call)
{
    if (call.isSet(QStringLiteral("all")) || call.arguments.isEmpty())
        return PeopleTool::usageError(QStringLiteral("wrong arguments for \"unmerge --apart\" (unmerge CONTACT... --apart)"));
    // A person URI typed as such is caught before the model is loaded; a term that resolves to a
    // person can only be caught further down.
    for (const QString &argument : call.arguments) {
        if (PersonAddress::isPersonUri(argument))
            return PeopleTool::usageError(QStringLiteral("--apart takes the URI of a contact, not of a person"));
    }
    QStringList uris;
    if (!tool.loadModel() || !PersonAddress(tool).resolveAll(call.arguments, &uris))
        return PeopleTool::Failure;
    PersonManager *merges = PersonManager::instance();
    for (const QString &uri : std::as_const(uris)) {
        // A term named a merged person: which of its contacts is someone else is for the user to say.
        if (PersonAddress::isPersonUri(uri))
            return PeopleTool::fail(QStringLiteral("\"%1\" is a person of several contacts; --apart takes one of them:\n  %2")
                                        .arg(uri, merges->contactsForPersonUri(uri).join(QLatin1String("\n  "))));
        // Every argument is checked before the first contact is taken out, so one wrong argument
        // leaves all persons whole.
        if (merges->personUriForContact(uri).isNull())
            return PeopleTool::fail(QStringLiteral("\"%1\" is not part of a merged person").arg(uri));
    }
    tool.out().beginList(QStringLiteral("unmerged"), {QStringLiteral("UNMERGED"), QStringLiteral("FROM PERSON"), QStringLiteral("APART FROM")});
    for (const QString &uri : std::as_const(uris)) {
        // Looked up again at each step, since the contacts unmerged before this one may have
        // changed its person.
        const QString person = merges->personUriForContact(uri);
        // An earlier one of the arguments left this one alone in its person: apart from it already.
        if (person.isNull())
            continue;
        // Read before unmerging: afterwards the store no longer ties this contact to the ones it
        // has to be marked apart from.
        QStringList others = merges->contactsForPersonUri(person);
        others.removeAll(uri);
        if (!merges->unmergeContact(uri))
            return PeopleTool::fail(QStringLiteral("\"%1\" not unmerged: %2").arg(uri, merges->errorString()));
        if (!others.isEmpty() && !ApartStore::instance()->markApart(uri, others))
            return PeopleTool::fail(QStringLiteral("\"%1\" was unmerged, but could not be remembered as apart from \"%2\": %3")
                                        .arg(uri, person, ApartStore::instance()->errorString()));
        // One contact gives one JSON object with the others in an array, but a table row for each
        // of the others: a, taken from a person with b and c, fills two rows.
        tool.out().recordRows(
            [&] {
                return QJsonObject{{QStringLiteral("contactUri"), uri}, {QStringLiteral("personUri"), person},
                                   {QStringLiteral("apartFrom"), QJsonArray::fromStringList(others)}};
            },
            [&] {
                QList<QStringList> rows;
                for (const QString &other : std::as_const(others))
                    rows.append({uri, person, other});
                return rows;
            });
    }
    return PeopleTool::Success;
}
