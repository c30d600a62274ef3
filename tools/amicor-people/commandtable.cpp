// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandtable.h"

#include <QtCore/QCommandLineParser>

#include <algorithm>

// Holds the program's commands as flat rows, looks them up by their words and checks a call
// against the row found. Families are added first, since extending a command's options affects
// only rows already present. An Invocation passes its questions on to the parser, which must be
// set and have parsed the command line before any of them is asked.
bool Invocation::isSet(const QString &option) const
{
    return parser->isSet(option);
}

QString Invocation::value(const QString &option) const
{
    return parser->value(option);
}

QStringList Invocation::values(const QString &option) const
{
    return parser->values(option);
}

void CommandTable::add(const CommandFamily &family)
{
    m_options += family.options;
    m_commands += family.commands;
}

void CommandTable::allowOption(const QString &command, const QString &option)
{
    // Only the row's list of accepted names changes; the option itself must come from a family. An
    // unknown command name changes nothing.
    for (Command &row : m_commands) {
        if (row.name == command)
            row.options.append(option);
    }
}

const Command *CommandTable::find(const QStringList &words, qsizetype *used) const
{
    // For "account add x" this tries "account add", then "account". Empty input skips the loop and
    // gives null.
    for (qsizetype count = std::min<qsizetype>(words.size(), 2); count > 0; --count) {
        const QString name = words.mid(0, count).join(QLatin1Char(' '));
        const auto it = std::find_if(m_commands.cbegin(), m_commands.cend(), [&](const Command &row) { return row.name == name; });
        if (it != m_commands.cend()) {
            *used = count;
            // Points into the table's own list, so it must not be kept across a later change of
            // the table. On failure the used count is left untouched.
            return &*it;
        }
    }
    return nullptr;
}

QStringList CommandTable::commandsUnder(const QString &word) const
{
    // The space in the prefix keeps "account" from matching a command named "accounts".
    const QString prefix = word + QLatin1Char(' ');
    QStringList names;
    for (const Command &row : m_commands) {
        if (row.name.startsWith(prefix))
            names.append(row.name.mid(prefix.size()));
    }
    return names;
}

QString CommandTable::helpText() const
{
    const auto synopsis = [](const Command &row) {
        return row.arguments.isEmpty() ? row.name : row.name + QLatin1Char(' ') + row.arguments;
    };
    // A first pass finds the widest synopsis, so that the help column lines up: with a widest of
    // 20, each synopsis is padded to 22.
    qsizetype width = 0;
    for (const Command &row : m_commands)
        width = std::max(width, synopsis(row).size());
    QString text = QStringLiteral("Commands:\n");
    for (const Command &row : m_commands)
        text += QStringLiteral("  ") + synopsis(row).leftJustified(width + 2) + row.help + QLatin1Char('\n');
    return text;
}

QString CommandTable::check(const Command &command, const Invocation &call, const QStringList &globalOptions) const
{
    const QStringList given = call.parser->optionNames();
    for (const QString &option : given) {
        const auto named = [&](const QCommandLineOption &known) { return known.names().contains(option); };
        const auto it = std::find_if(m_options.cbegin(), m_options.cend(), named);
        // The parser reports an option as the user typed it. An alias is mapped to the option's
        // last name, so with names "o" and "output", -o is looked up as "output"; command and
        // global lists must use that last name.
        const QString name = it == m_options.cend() ? option : it->names().constLast();
        if (!globalOptions.contains(name) && !command.options.contains(name))
            return QStringLiteral("--%1 does not go with \"%2\"").arg(name, command.name);
    }
    const qsizetype count = call.arguments.size();
    // AnyNumber lifts only the upper limit; the minimum still applies.
    if (count < command.minArguments || (command.maxArguments != Command::AnyNumber && count > command.maxArguments))
        return QStringLiteral("wrong arguments for \"%1\" (%2 %3)").arg(command.name, command.name, command.arguments);
    return {};
}
