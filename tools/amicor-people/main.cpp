// SPDX-License-Identifier: LGPL-2.1-or-later
#include "accountcommands.h"
#include "cardcommands.h"
#include "commandsupport.h"
#include "commandtable.h"
#include "copycommands.h"
#include "datafolder.h"
#include "editcommands.h"
#include "exportcommand.h"
#include "fieldcommands.h"
#include "listingcommands.h"
#include "matchcommands.h"
#include "mergecommands.h"
#include "peopletool.h"
#include "watchcommand.h"

#include <vxprocessexit.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <unistd.h>

// Turns the command line into one call of a command's handler and its result into the exit code.
// The command table is filled first, since the parser takes its help text and options from it; the
// positional words then select the command, and the table checks the options and arguments given.
// Only after that is the data folder set up, which has to happen before the tool is made and
// anything loads data. The handler writes through the shared Output, which must be finished before
// the process ends.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("amicor-people"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AMICOR_VERSION_STRING));

    CommandTable table;
    table.add(listingCommands());
    table.add(fieldCommands());
    table.add(mergeCommands());
    table.add(editCommands());
    table.add(cardCommands());
    table.add(copyCommands());
    table.add(exportCommand());
    table.add(watchCommand());
    table.add(matchCommands());
    table.add(accountCommands());
    allowMatchOptions(table);

    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Use <dir> instead of your own data folder (holds amicorvcard/ and amicor/persondb)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON instead of text (see docs/tool-json.md)."));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Also show the libraries' log messages."));
    const QCommandLineOption ignoreMerges(QStringLiteral("ignore-merges"),
                                          QStringLiteral("Go on when the merge store can't be read, with every person unmerged."));
    // Handed to table.check() apart from the option objects, so a new global option has to be
    // added both here and to the parser.
    const QStringList globalOptions{QStringLiteral("data-dir"), QStringLiteral("json"), QStringLiteral("verbose"),
                                    QStringLiteral("ignore-merges")};

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows and manages the persons of all your contact sources.\n"
                                                    "A PERSON is a person or contact URI, the path of a card file, or a term\n"
                                                    "that matches a name, an e-mail address or a phone number.\n\n")
                                     + table.helpText());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({dataDir, json, verbose, ignoreMerges});
    parser.addOptions(table.options());
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run (see above)."));
    parser.addPositionalArgument(QStringLiteral("args"), QStringLiteral("The command's arguments."), QStringLiteral("[args...]"));

    // parse() returns on an error where process() would end the program, so that mistakes are
    // reported through usageError(). In return, help and version have to be handled by hand below.
    if (!parser.parse(QCoreApplication::arguments()))
        return PeopleTool::usageError(parser.errorText());
    // showHelp() and showVersion() end the process, so both work without a command.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // The libraries log for developers; a user sees the tool's own messages, and the
    // libraries' critical and fatal ones, which tell why something failed.
    if (!parser.isSet(verbose)) {
        // Installed only after parsing, as --verbose has to be known. Debug, info and warning
        // messages are dropped.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                Output::status(message);
        });
    }

    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return PeopleTool::usageError(QStringLiteral("no command given"));
    // Receives how many leading words make up the command's name: for a name of two words it is 2,
    // and the removal below leaves only the arguments.
    qsizetype used = 0;
    const Command *command = table.find(args, &used);
    if (!command) {
        // The first word may begin several commands without being one itself; the message then
        // lists them instead of calling the word unknown.
        const QStringList under = table.commandsUnder(args.constFirst());
        if (under.isEmpty())
            return PeopleTool::usageError(QStringLiteral("unknown command \"%1\"").arg(args.constFirst()));
        // With a second word the pair is reported as unknown; with the first word alone the
        // message says that a command is still needed.
        const QString given = args.size() > 1 ? QStringLiteral("unknown command \"%1 %2\"").arg(args.at(0), args.at(1))
                                              : QStringLiteral("\"%1\" needs a command").arg(args.constFirst());
        return PeopleTool::usageError(QStringLiteral("%1; the %2 commands are %3").arg(given, args.constFirst(), under.join(QLatin1String(", "))));
    }
    args.remove(0, used);
    const Invocation call{args, &parser};
    // Checked before the data folder is touched, so a mistyped call creates nothing.
    const QString misuse = table.check(*command, call, globalOptions);
    if (!misuse.isEmpty())
        return PeopleTool::usageError(misuse);

    if (parser.isSet(dataDir)) {
        const QString dir = parser.value(dataDir);
        // QDir takes an empty path for the current folder, so an empty value has to be refused
        // before the path is used.
        if (dir.isEmpty())
            return PeopleTool::usageError(QStringLiteral("--data-dir needs a folder"));
        // A text that isn't empty is itself the error message. This runs before mkpath(), so a
        // refused folder is left as it was.
        const QString misplaced = DataFolder::misplacedCards(dir);
        if (!misplaced.isEmpty())
            return PeopleTool::fail(misplaced);
        // A command that only reads must not leave a data folder behind where there was none.
        if (command->readOnly && !QFileInfo(dir).isDir())
            return PeopleTool::fail(QStringLiteral("there is no data folder \"%1\"").arg(dir));
        // Qt's standard paths read XDG_DATA_HOME whenever asked, so set it before anything asks.
        if (!QDir().mkpath(dir))
            return PeopleTool::fail(QStringLiteral("cannot create the data folder \"%1\"").arg(dir));
        // Made absolute because the XDG rules have relative paths ignored.
        qputenv("XDG_DATA_HOME", QDir(dir).absolutePath().toLocal8Bit());
    }

    Output output(parser.isSet(json) ? Output::Form::Json : Output::Form::Text, isatty(STDOUT_FILENO));
    PeopleTool tool(output);
    tool.setIgnoreMerges(parser.isSet(ignoreMerges));
    // Codes may be typed in lower case: "de" is passed on as "DE".
    if (call.isSet(CommandOption::region))
        tool.setPhoneRegion(call.value(CommandOption::region).toUpper());
    const int code = command->handler(tool, call);
    // Has to come before finish(), while the output of a failed command can still be discarded.
    if (code != PeopleTool::Success)
        output.discardFile();
    // Runs before the early exit of read-only commands, so that a failed write can still replace
    // the command's own exit code.
    if (!output.finish())
        return PeopleTool::fail(QStringLiteral("the output could not be written in full"));
    // A command that changed nothing leaves what it loaded to the system.
    if (command->readOnly)
        VxProcessExit::exitNowUnlessLeakChecked(code);
    // Reached by commands that may have changed something, and by read-only ones if the call above
    // returns. The locals are then destroyed in reverse order: tool, output, and the application
    // last.
    return code;
}
