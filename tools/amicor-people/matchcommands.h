// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <duplicatesfinder.h>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <utility>

class PeopleTool;
class QCommandLineParser;

/*!
    The commands of amicor-people around duplicate rules and persons marked apart:
    "duplicates --rules", "merge --duplicates --rules", "apart", "unapart" and
    "unmerge --apart". They run through the PeopleTool's model and output form.
*/
class MatchCommands
{
public:
    //! The help lines of these commands, to follow the tool's own.
    static QString help();
    //! Adds --rules, --region and --apart to \a parser.
    static void addOptions(QCommandLineParser &parser);

    /*!
        Runs \a command with \a args when it is one of these commands or carries one of
        their options; nothing when the tool's own dispatch takes it. \a usageError reports
        a usage error and gives its exit code.
    */
    static std::optional<int> run(PeopleTool &tool, const QCommandLineParser &parser, const QString &command,
                                  const QStringList &args, const std::function<int(const QString &)> &usageError);

private:
    using Pairs = QList<std::pair<QString, QString>>;

    explicit MatchCommands(PeopleTool &tool);

    int apart(const QString &uri, const QString &otherUri);
    int unapart(const QString &uri, const QString &otherUri);
    int unmergeApart(const QString &contactUri);

    // The contacts a URI stands for: those of a person, or the contact itself.
    static QStringList contactsOf(const QString &uri);
    void printPairs(const Pairs &pairs);

    PeopleTool &m_tool;
};
