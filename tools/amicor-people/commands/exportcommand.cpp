// SPDX-License-Identifier: LGPL-2.1-or-later
#include "exportcommand.h"

#include "commandsupport.h"
#include "peopletool.h"
#include "personaddress.h"
#include "output.h"

using namespace Amicor;

namespace
{
// The same constant declares the option, lists it among those export accepts and tests for it in
// exportCards(), so the three cannot drift apart.
const QString s_merged = QStringLiteral("merged");

int exportCards(PeopleTool &tool, const Invocation &call)
{
    // The version is checked before the load, so a bad value ends the command without reading any
    // contacts.
    const auto version = vcardVersion(call);
    if (!version || !tool.loadModel())
        return PeopleTool::Failure;
    const QList<QModelIndex> persons = tool.personsMatching(call.arguments);
    // An empty result is an error only when terms were given. Without terms it means there are no
    // persons, and the export goes on to succeed with zero cards.
    if (persons.isEmpty() && !call.arguments.isEmpty())
        return PeopleTool::failUnknown(QStringLiteral("no person matches \"%1\"").arg(call.arguments.join(QLatin1String("\", \""))));
    // The redirection waits until the terms have matched, so a mistyped term leaves an existing
    // output file alone. It has to come before writeCards(), which writes to the same output.
    if (call.isSet(CommandOption::output)) {
        QString error;
        if (!tool.out().redirect(call.value(CommandOption::output), &error))
            return PeopleTool::fail(QStringLiteral("cannot write \"%1\": %2").arg(call.value(CommandOption::output), error));
    }
    const int cards = writeCards(tool, persons, *version, call.isSet(s_merged));
    tool.out().summary(QStringLiteral("Exported %1.").arg(counted(cards, "card", "cards")));
    return PeopleTool::Success;
}
}

CommandFamily exportCommand()
{
    CommandFamily family;
    family.options = {
        {CommandOption::vcardVersion, QStringLiteral("With export and show --vcard: write vCard <version> (4.0 or 3.0; default 4.0)."), QStringLiteral("version")},
        {{QStringLiteral("o"), CommandOption::output}, QStringLiteral("With export: write to <file> instead of standard output."), QStringLiteral("file")},
        {s_merged, QStringLiteral("With export: one card per person, its contacts' values united.")},
    };
    const int any = Command::AnyNumber;
    family.commands = {
        {QStringLiteral("export"), QStringLiteral("[TERM...]"), QStringLiteral("the cards (of persons matching a TERM) as one vCard stream"), 0, any, {CommandOption::vcardVersion, CommandOption::output, s_merged}, exportCards, true},
    };
    return family;
}
