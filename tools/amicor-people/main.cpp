// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchcommands.h"
#include "peopletool.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTextStream>

static int usageError(const QString &message)
{
    QTextStream err(stderr);
    err << "amicor-people: " << message << Qt::endl << "Try 'amicor-people --help'." << Qt::endl;
    return PeopleTool::UsageError;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("amicor-people"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AMICOR_VERSION_STRING));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows and manages the persons of all your contact sources.\n\n"
        "Commands:\n"
        "  list                 one line per person: URI, name, e-mail, number of contacts\n"
        "  contacts             one line per contact: URI, person URI, name, e-mail\n"
        "  sources              the data sources found, and the plug-in files that failed, with the reason\n"
        "  show URI             everything about one person or contact\n"
        "  duplicates           persons that look like the same human being\n"
        "  merge URI URI...     merge persons or contacts into one person\n"
        "  merge --duplicates   merge every group of duplicates\n"
        "  unmerge URI          take a contact, or a whole person, out of its merge\n"
        "  add FILE             add the vCard in FILE ('-' for standard input) as a new contact\n"
        "  delete URI           delete a contact from its source\n"
        "  watch                print every change of the persons until interrupted")
        + MatchCommands::help());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Use <dir> instead of your own data folder (holds amicorvcard/ and amicor/persondb)."),
                                     QStringLiteral("dir"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print JSON instead of text."));
    const QCommandLineOption duplicates(QStringLiteral("duplicates"), QStringLiteral("With merge: merge all duplicates."));
    parser.addOptions({dataDir, json, duplicates});
    MatchCommands::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run (see above)."));
    parser.addPositionalArgument(QStringLiteral("args"), QStringLiteral("The command's arguments."), QStringLiteral("[args...]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    if (parser.isSet(dataDir)) {
        const QString dir = parser.value(dataDir);
        if (dir.isEmpty())
            return usageError(QStringLiteral("--data-dir needs a folder"));
        // Qt's standard paths read XDG_DATA_HOME whenever asked, so set it before anything asks.
        if (!QDir().mkpath(dir))
            return PeopleTool::fail(QStringLiteral("cannot create the data folder \"%1\"").arg(dir));
        qputenv("XDG_DATA_HOME", QDir(dir).absolutePath().toLocal8Bit());
    }

    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString command = args.takeFirst();
    const auto expect = [&](int count) { return args.size() == count; };
    if (parser.isSet(duplicates) && command != QLatin1String("merge"))
        return usageError(QStringLiteral("--duplicates goes with merge only"));

    PeopleTool tool(parser.isSet(json));
    if (const std::optional<int> exitCode = MatchCommands::run(tool, parser, command, args, usageError))
        return *exitCode;
    if (command == QLatin1String("list") && expect(0))
        return tool.list();
    if (command == QLatin1String("contacts") && expect(0))
        return tool.contacts();
    if (command == QLatin1String("sources") && expect(0))
        return tool.sources();
    if (command == QLatin1String("show") && expect(1))
        return tool.show(args.first());
    if (command == QLatin1String("duplicates") && expect(0))
        return tool.duplicates();
    if (command == QLatin1String("merge") && parser.isSet(duplicates) && expect(0))
        return tool.mergeDuplicates();
    if (command == QLatin1String("merge") && !parser.isSet(duplicates) && args.size() >= 2)
        return tool.merge(args);
    if (command == QLatin1String("unmerge") && expect(1))
        return tool.unmerge(args.first());
    if (command == QLatin1String("add") && expect(1))
        return tool.add(args.first());
    if (command == QLatin1String("delete") && expect(1))
        return tool.remove(args.first());
    if (command == QLatin1String("watch") && expect(0))
        return tool.watch();

    static const QStringList known = {QStringLiteral("list"), QStringLiteral("contacts"), QStringLiteral("sources"), QStringLiteral("show"),
                                      QStringLiteral("duplicates"), QStringLiteral("merge"), QStringLiteral("unmerge"),
                                      QStringLiteral("add"), QStringLiteral("delete"), QStringLiteral("watch")};
    if (!known.contains(command))
        return usageError(QStringLiteral("unknown command \"%1\"").arg(command));
    return usageError(QStringLiteral("wrong arguments for \"%1\"").arg(command));
}
