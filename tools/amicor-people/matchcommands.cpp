// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchcommands.h"

#include "peopletool.h"

#include <apartstore.h>
#include <personmanager.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Amicor;

namespace
{
// Handles the duplicate search by chosen rules and the marks that say two contacts are different
// people. run() is the entry: it first rejects options that don't fit the command, then passes a
// rule search to the tool or calls apart(), unapart() or unmergeApart(), and returns nothing for a
// command it leaves to its caller. Those three expand person URIs to contacts or look up a
// contact's person in the merge store, change the apart store and print through the tool's output,
// as text or JSON.
const QString s_rulesOption = QStringLiteral("rules");
const QString s_regionOption = QStringLiteral("region");
const QString s_apartOption = QStringLiteral("apart");

// The names of the rules on the command line.
const QList<std::pair<QString, DuplicatesFinder::Rule>> s_rules = {
    {QStringLiteral("name"), DuplicatesFinder::NameRule},
    {QStringLiteral("email"), DuplicatesFinder::EmailRule},
    {QStringLiteral("phone"), DuplicatesFinder::PhoneRule},
    {QStringLiteral("fuzzy-name"), DuplicatesFinder::NormalizedNameRule},
};

// The rules named in \a list, or nothing with \a error set.
std::optional<DuplicatesFinder::Rules> parseRules(const QString &list, QString *error)
{
    // Starts empty and collects flags: "name,email" gives NameRule and EmailRule together, and a
    // name given twice changes nothing.
    DuplicatesFinder::Rules rules;
    QStringList known;
    for (const auto &rule : s_rules)
        known.append(rule.first);
    // Empty parts are kept by split(), so "name," and an empty list both fail as an unknown rule.
    // A successful result therefore holds at least one rule.
    for (const QString &name : list.split(QLatin1Char(','))) {
        // Blanks around a name are ignored, as in "name, email", but case counts: "Name" is
        // unknown.
        const auto rule = std::find_if(s_rules.cbegin(), s_rules.cend(), [&](const auto &r) { return r.first == name.trimmed(); });
        if (rule == s_rules.cend()) {
            *error = QStringLiteral("unknown rule \"%1\" (the rules are %2)").arg(name, known.join(QLatin1String(", ")));
            return std::nullopt;
        }
        rules |= rule->second;
    }
    return rules;
}

bool isPersonUri(const QString &uri)
{
    return uri.startsWith(QLatin1String("amicor://"));
}
} // namespace

QString MatchCommands::help()
{
    // The rule names are written out here and again in addOptions(), so a new entry in s_rules
    // needs both texts changed.
    return QStringLiteral(
        "\n"
        "  duplicates --rules R duplicates by the rules R, comma-separated: name (the default),\n"
        "                       email, phone, fuzzy-name; also with merge --duplicates.\n"
        "                       --region CC reads numbers without country code as of CC (\"DE\")\n"
        "  apart URI URI        remember that two persons or contacts are different people\n"
        "  unapart URI URI      forget that they are\n"
        "  unmerge URI --apart  take a contact out of its person and remember that it is someone else");
}

void MatchCommands::addOptions(QCommandLineParser &parser)
{
    // The first two options take a value, as they name one; the third is a plain switch.
    parser.addOptions({
        {s_rulesOption, QStringLiteral("With duplicates and merge --duplicates: the rules <list> (name,email,phone,fuzzy-name)."),
         QStringLiteral("list")},
        {s_regionOption, QStringLiteral("With --rules: the country <code> of numbers written without one (default: your locale's)."),
         QStringLiteral("code")},
        {s_apartOption, QStringLiteral("With unmerge: also remember that the contact is someone else.")},
    });
}

MatchCommands::MatchCommands(PeopleTool &tool)
    : m_tool(tool)
{
}

// The option checks come first and hold for any command, including those not run here, so a
// misplaced option is reported instead of ignored. An empty result means that the command isn't
// handled here, which is different from exit code 0.
std::optional<int> MatchCommands::run(PeopleTool &tool, const QCommandLineParser &parser, const QString &command,
                                      const QStringList &args, const std::function<int(const QString &)> &usageError)
{
    const bool rulesSet = parser.isSet(s_rulesOption);
    // The "duplicates" option isn't among those of addOptions(); the parser must have been given
    // it elsewhere, or Qt warns and reports it as not set.
    const bool mergeDuplicates = command == QLatin1String("merge") && parser.isSet(QStringLiteral("duplicates"));
    if (rulesSet && command != QLatin1String("duplicates") && !mergeDuplicates)
        return usageError(QStringLiteral("--rules goes with duplicates and merge --duplicates only"));
    if (parser.isSet(s_regionOption) && !rulesSet)
        return usageError(QStringLiteral("--region goes with --rules only"));
    if (parser.isSet(s_apartOption) && command != QLatin1String("unmerge"))
        return usageError(QStringLiteral("--apart goes with unmerge only"));

    MatchCommands commands(tool);
    if (rulesSet) {
        QString error;
        const std::optional<DuplicatesFinder::Rules> rules = parseRules(parser.value(s_rulesOption), &error);
        if (!rules)
            return usageError(error);
        // A rule search covers the whole address book, so neither form takes arguments.
        if (!args.isEmpty())
            return usageError(QStringLiteral("wrong arguments for \"%1\"").arg(command));
        const QString region = parser.value(s_regionOption);
        return mergeDuplicates ? tool.mergeDuplicates(*rules, region) : tool.duplicates(*rules, region);
    }
    const bool pair = args.size() == 2;
    if (command == QLatin1String("apart"))
        return pair ? commands.apart(args.at(0), args.at(1)) : usageError(QStringLiteral("apart takes two URIs"));
    if (command == QLatin1String("unapart"))
        return pair ? commands.unapart(args.at(0), args.at(1)) : usageError(QStringLiteral("unapart takes two URIs"));
    // Only unmerge with --apart is taken; a plain unmerge falls through to the caller.
    if (command == QLatin1String("unmerge") && parser.isSet(s_apartOption)) {
        if (args.size() != 1)
            return usageError(QStringLiteral("wrong arguments for \"unmerge\""));
        // unmergeApart() looks up the person from the contact, so a person's own URI can't be its
        // starting point.
        if (isPersonUri(args.first()))
            return usageError(QStringLiteral("--apart takes the URI of a contact, not of a person"));
        return commands.unmergeApart(args.first());
    }
    return std::nullopt;
}

QStringList MatchCommands::contactsOf(const QString &uri)
{
    // A contact URI becomes a list of one without a lookup, so this also works for a contact that
    // isn't loaded.
    return isPersonUri(uri) ? PersonManager::instance()->contactsForPersonUri(uri) : QStringList{uri};
}

void MatchCommands::printPairs(const Pairs &pairs)
{
    // JSON is gathered and printed once, so that the output is a single array, also when there are
    // no pairs. Text is written pair by pair, separated by a tab.
    QJsonArray array;
    for (const auto &[contact, other] : pairs) {
        if (m_tool.m_json)
            array.append(QJsonObject{{QStringLiteral("contact"), contact}, {QStringLiteral("otherContact"), other}});
        else
            m_tool.m_out << contact << '\t' << other << Qt::endl;
    }
    if (m_tool.m_json)
        m_tool.m_out << QJsonDocument(array).toJson();
}

int MatchCommands::apart(const QString &uri, const QString &otherUri)
{
    // The model is needed for isKnownUri(), which keeps marks from being made for mistyped URIs.
    if (!m_tool.loadModel())
        return PeopleTool::Failure;
    for (const QString &given : {uri, otherUri}) {
        if (!m_tool.isKnownUri(given))
            return PeopleTool::fail(QStringLiteral("unknown URI \"%1\"").arg(given));
    }
    const QStringList contacts = contactsOf(uri);
    const QStringList others = contactsOf(otherUri);
    PersonManager *merges = PersonManager::instance();
    Pairs pairs;
    // Every contact of one side is paired with every contact of the other: a person of two
    // contacts and one of three give six pairs.
    for (const QString &contact : contacts) {
        const QString person = merges->personUriForContact(contact);
        for (const QString &other : others) {
            // Two unmerged contacts both have a null person, which must not count as the same one;
            // hence the null check. The first comparison catches the same URI given twice.
            if (other == contact || (!person.isNull() && merges->personUriForContact(other) == person))
                return PeopleTool::fail(QStringLiteral("\"%1\" and \"%2\" are one person; unmerge them first").arg(uri, otherUri));
            pairs.append({contact, other});
        }
    }
    // A loop of its own, so that nothing is stored until all pairs have passed the check above.
    for (const QString &contact : contacts) {
        if (!ApartStore::instance()->markApart(contact, others))
            return PeopleTool::fail(QStringLiteral("could not remember that \"%1\" and \"%2\" are different people").arg(uri, otherUri));
    }
    printPairs(pairs);
    return PeopleTool::Success;
}

int MatchCommands::unapart(const QString &uri, const QString &otherUri)
{
    // No model: marks of contacts that are gone from their sources can be taken away too.
    ApartStore *store = ApartStore::instance();
    const QStringList others = contactsOf(otherUri);
    Pairs pairs;
    // Only pairs that are really marked are taken away and printed. If a, b are on one side and c
    // on the other, and only b and c are marked, the store is called once, for b.
    for (const QString &contact : contactsOf(uri)) {
        QStringList marked;
        for (const QString &other : others) {
            if (store->isApart(contact, other)) {
                marked.append(other);
                pairs.append({contact, other});
            }
        }
        if (!marked.isEmpty() && !store->unmarkApart(contact, marked))
            return PeopleTool::fail(QStringLiteral("could not forget that \"%1\" and \"%2\" are different people").arg(uri, otherUri));
    }
    // Having nothing to forget is reported as a failure, so a wrong URI doesn't look like success.
    if (pairs.isEmpty())
        return PeopleTool::fail(QStringLiteral("\"%1\" and \"%2\" are not marked apart").arg(uri, otherUri));
    printPairs(pairs);
    return PeopleTool::Success;
}

int MatchCommands::unmergeApart(const QString &contactUri)
{
    if (!m_tool.loadModel())
        return PeopleTool::Failure;
    PersonManager *merges = PersonManager::instance();
    const QString person = merges->personUriForContact(contactUri);
    // A null person has two causes, an unmerged contact and an unknown URI, and the message tells
    // them apart.
    if (person.isNull())
        return PeopleTool::fail(m_tool.isKnownUri(contactUri) ? QStringLiteral("\"%1\" is not part of a merged person").arg(contactUri)
                                                              : QStringLiteral("unknown URI \"%1\"").arg(contactUri));
    // Read before the contact is taken out, while the person still lists its members; the contact
    // itself is removed so that it isn't marked apart from itself.
    QStringList others = merges->contactsForPersonUri(person);
    others.removeAll(contactUri);
    if (!merges->unmergeContact(contactUri))
        return PeopleTool::fail(QStringLiteral("could not unmerge \"%1\"").arg(contactUri));
    // Comes after the unmerge, so a failure here leaves the contact unmerged, and the message says
    // so. Without other contacts there is nothing to mark.
    if (!others.isEmpty() && !ApartStore::instance()->markApart(contactUri, others))
        return PeopleTool::fail(QStringLiteral("\"%1\" was unmerged, but could not be remembered as apart from \"%2\"").arg(contactUri, person));

    // One object holds the whole answer. printPairs() isn't used here, as it would add a second
    // JSON document to the output.
    if (m_tool.m_json) {
        m_tool.m_out << QJsonDocument(QJsonObject{{QStringLiteral("contact"), contactUri},
                                                  {QStringLiteral("person"), person},
                                                  {QStringLiteral("apartFrom"), QJsonArray::fromStringList(others)}})
                            .toJson();
        return PeopleTool::Success;
    }
    // The text form starts with the contact alone on a line, followed by one line for each contact
    // it is now apart from.
    m_tool.m_out << contactUri << Qt::endl;
    Pairs pairs;
    for (const QString &other : std::as_const(others))
        pairs.append({contactUri, other});
    printPairs(pairs);
    return PeopleTool::Success;
}
