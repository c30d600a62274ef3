// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QCommandLineOption>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>

class QCommandLineParser;
class PeopleTool;

//! What a command was called with: its arguments and the options given.
struct Invocation {
    QStringList arguments;
    const QCommandLineParser *parser = nullptr;

    bool isSet(const QString &option) const;
    QString value(const QString &option) const;
    //! Every value of an option given more than once ("--email a --email b").
    QStringList values(const QString &option) const;
};

//! One row of the command table.
struct Command {
    //! Runs the command and returns the exit code (see PeopleTool::ExitCode).
    using Handler = std::function<int(PeopleTool &tool, const Invocation &call)>;
    static constexpr int AnyNumber = -1;

    QString name; //!< one word, or two for a command of a family ("account add")
    QString arguments; //!< as the help shows them: "URI URI..."
    QString help; //!< one line
    int minArguments = 0;
    int maxArguments = 0; //!< or AnyNumber
    QStringList options; //!< the names of the options this command takes, beyond the global ones
    Handler handler;
    //! Changes nothing: once its output is out, the process may end without freeing what it loaded.
    bool readOnly = false;
};

//! The commands of one file, with the options they bring.
struct CommandFamily {
    QList<QCommandLineOption> options;
    QList<Command> commands;
};

/*!
    The commands of amicor-people. Every family of commands contributes its rows; the table
    makes the help text, checks the arguments and options and runs the handler.

    \code
    CommandTable table;
    table.add(listingCommands());
    table.add(accountCommands());
    table.allowOption(QStringLiteral("duplicates"), QStringLiteral("rules"));
    \endcode
*/
class CommandTable
{
public:
    void add(const CommandFamily &family);
    //! Lets the existing command \a command take \a option, which some family brings.
    void allowOption(const QString &command, const QString &option);

    QList<QCommandLineOption> options() const { return m_options; }
    /*!
        The row that the first words of \a words name, or null; \a used is set to how
        many words its name has. A name may have two words ("account add"): the longer
        name is taken first.
    */
    const Command *find(const QStringList &words, qsizetype *used) const;
    //! The second words of the rows whose name begins with the word \a word ("add" of "account add").
    QStringList commandsUnder(const QString &word) const;
    //! The commands' section of --help, one aligned line per command.
    QString helpText() const;
    /*!
        Checks \a call against \a command; an empty result when it fits, otherwise the
        reason, for a usage error. Options in \a globalOptions go with every command.
    */
    QString check(const Command &command, const Invocation &call, const QStringList &globalOptions) const;

private:
    QList<QCommandLineOption> m_options;
    QList<Command> m_commands;
};
