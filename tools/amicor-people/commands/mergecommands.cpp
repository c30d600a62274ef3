// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mergecommands.h"

#include "commandsupport.h"
#include "peopletool.h"
#include "personaddress.h"
#include "matchcommands.h"
#include "output.h"

#include <apartstore.h>
#include <personmanager.h>
#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>

#include <algorithm>

using namespace Amicor;

namespace
{
// Merges each of \a groups into one person, all in one transaction, and lists them; false
// when the store refused (then nothing is merged).
bool mergeAll(PeopleTool &tool, const QList<QStringList> &groups)
{
    // The contacts, not their persons: the store looks their persons up as it writes, so
    // that another program's merge since they were resolved can't make this one fail.
    QList<QStringList> contactGroups;
    for (const QStringList &uris : groups) {
        QStringList contacts;
        for (const QString &uri : uris)
            contacts.append(PersonAddress::contactsOf(uri));
        contactGroups.append(contacts);
    }
    PersonManager *store = PersonManager::instance();
    const QStringList persons = store->mergeGroups(contactGroups);
    if (persons.isEmpty()) {
        PeopleTool::fail(QStringLiteral("nothing merged: ") + store->errorString());
        return false;
    }
    for (const QString &person : persons) {
        const QModelIndex row = tool.model()->indexForPersonUri(person);
        tool.out().record([&] { return row.isValid() ? QJsonValue(tool.personObject(row)) : QJsonValue(QJsonObject{{QStringLiteral("personUri"), person}}); },
                          [&] { return QStringList{person}; });
    }
    return true;
}

int mergeDuplicates(PeopleTool &tool, const Invocation &call, const DuplicateRules &rules)
{
    QList<DuplicateGroup> groups;
    QString error;
    if (!DuplicateGroup::find(tool.model(), rules, &groups, &error))
        return PeopleTool::fail(error);
    // Persons marked apart stay apart, even where a third joins them into one group. The
    // marks are read once first: most books have none, and a look per pair is a query each.
    const bool marked = !ApartStore::instance()->allApart().isEmpty();
    groups.removeIf([marked](const DuplicateGroup &group) {
        if (!marked)
            return false;
        const auto [person, other] = group.apartPair();
        if (person.isEmpty())
            return false;
        Output::status(QStringLiteral("amicor-people: not merging the group of \"%1\": \"%2\" and \"%3\" are marked apart")
                           .arg(group.members.constFirst().data().toString(), person, other));
        return true;
    });
    if (groups.isEmpty()) {
        Output::status(QStringLiteral("No duplicates to merge."));
        return PeopleTool::Success;
    }
    if (call.isSet(CommandOption::dryRun)) {
        writeGroups(tool, groups);
        tool.out().summary(QStringLiteral("Would merge %1; nothing merged (dry run).").arg(counted(groups.size(), "group", "groups")));
        return PeopleTool::Success;
    }
    if (!call.isSet(CommandOption::yes)) {
        QString plan = QStringLiteral("Merging %1 of duplicates:").arg(counted(groups.size(), "group", "groups"));
        for (const DuplicateGroup &group : std::as_const(groups)) {
            plan += QStringLiteral("\n  %1:").arg(group.members.constFirst().data().toString());
            for (const QString &uri : group.personUris())
                plan += QStringLiteral("\n    ") + tool.out().shownCell(uri);
        }
        if (PeopleTool::canAsk())
            Output::status(plan);
        if (!PeopleTool::confirm(QStringLiteral("Merge them?"), false)) {
            Output::status(QStringLiteral("Nothing merged."));
            return PeopleTool::Failure;
        }
    }
    // All URIs first: every merge changes the rows the groups point at.
    QList<QStringList> merges;
    for (const DuplicateGroup &group : std::as_const(groups))
        merges.append(group.personUris());
    // Persistent indexes are walked at every row the merges remove, which made the merge
    // quadratic in the groups: the groups' and those of the finder's results (it deletes
    // itself on the event loop, which this command does not return to) go first.
    groups.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tool.out().beginList(QStringLiteral("persons"), {QStringLiteral("PERSON")});
    // Every group or none, also when the process is killed midway.
    if (!mergeAll(tool, merges))
        return PeopleTool::Failure;
    tool.out().summary(QStringLiteral("Merged %1.").arg(counted(merges.size(), "group", "groups")));
    return PeopleTool::Success;
}

const QString s_force = QStringLiteral("force");

/*!
    Contacts of \a uris that the user marked apart are merged only when they say so: asked
    on a terminal, or \a force (--force). The marks the merge would contradict are cleared first, and
    named. False when the merge must not go on.
*/
bool clearApartMarks(PeopleTool &tool, const QStringList &uris, bool force)
{
    ApartStore *apart = ApartStore::instance();
    QList<QPair<QString, QString>> pairs;
    for (qsizetype i = 0; i < uris.size(); ++i) {
        for (const QString &contact : PersonAddress::contactsOf(uris.at(i))) {
            for (qsizetype j = i + 1; j < uris.size(); ++j) {
                for (const QString &other : PersonAddress::contactsOf(uris.at(j))) {
                    if (apart->isApart(contact, other))
                        pairs.append({contact, other});
                }
            }
        }
    }
    if (pairs.isEmpty())
        return true;
    const auto named = [&tool](const QString &contact) {
        return QStringLiteral("\"%1\" (%2)").arg(personRow(tool, contact).data().toString(), contact);
    };
    QString marks;
    for (const auto &[contact, other] : std::as_const(pairs))
        marks += QStringLiteral("\n  %1 and %2").arg(named(contact), named(other));
    const QString question = QStringLiteral("These are marked as different people:%1\nMerge them anyway, clearing %2?")
                                 .arg(marks, counted(pairs.size(), "mark", "marks"));
    if (!force && !PeopleTool::canAsk()) {
        PeopleTool::fail(QStringLiteral("these are marked as different people:%1\ngive --force to merge them anyway, clearing the marks").arg(marks));
        return false;
    }
    if (!force && !PeopleTool::confirm(question, false)) {
        Output::status(QStringLiteral("Nothing merged."));
        return false;
    }
    for (const auto &[contact, other] : std::as_const(pairs)) {
        if (!apart->unmarkApart(contact, {other})) {
            PeopleTool::fail(QStringLiteral("could not clear the mark of %1 and %2; nothing merged").arg(named(contact), named(other)));
            return false;
        }
        Output::status(QStringLiteral("Cleared the mark that %1 and %2 are different people.").arg(named(contact), named(other)));
    }
    return true;
}

int merge(PeopleTool &tool, const Invocation &call)
{
    const bool duplicates = call.isSet(CommandOption::duplicates);
    if (duplicates ? !call.arguments.isEmpty() : call.arguments.size() < 2)
        return PeopleTool::usageError(QStringLiteral("wrong arguments for \"merge\" (merge URI URI... or merge --duplicates)"));
    for (const QString &option : {CommandOption::dryRun, QStringLiteral("rules"), QStringLiteral("region")}) {
        if (!duplicates && call.isSet(option))
            return PeopleTool::usageError(QStringLiteral("--%1 goes with merge --duplicates").arg(option));
    }
    const std::optional<DuplicateRules> rules = duplicateRules(call);
    if (!rules)
        return PeopleTool::UsageError;
    if (!tool.loadModel())
        return PeopleTool::Failure;
    if (duplicates)
        return mergeDuplicates(tool, call, *rules);
    QStringList uris;
    if (!PersonAddress(tool).resolveAll(call.arguments, &uris))
        return PeopleTool::Failure;
    // A card of a merged person stands for that person: merging it means merging with it.
    for (QString &uri : uris) {
        const QString person = PersonAddress::isPersonUri(uri) ? QString() : PersonManager::instance()->personUriForContact(uri);
        if (!person.isEmpty())
            uri = person;
    }
    uris.removeDuplicates();
    if (uris.size() < 2)
        return PeopleTool::fail(QStringLiteral("nothing to merge: %1 are one person already").arg(call.arguments.join(QLatin1String(", "))));
    if (!clearApartMarks(tool, uris, call.isSet(s_force)))
        return PeopleTool::Failure;
    tool.out().beginList(QStringLiteral("persons"), {QStringLiteral("PERSON")});
    return mergeAll(tool, {uris}) ? PeopleTool::Success : PeopleTool::Failure;
}

int unmerge(PeopleTool &tool, const Invocation &call)
{
    if (marksApart(call))
        return unmergeApart(tool, call);
    const bool all = call.isSet(CommandOption::all);
    if (all ? !call.arguments.isEmpty() : call.arguments.isEmpty())
        return PeopleTool::usageError(QStringLiteral("wrong arguments for \"unmerge\" (unmerge URI... or unmerge --all)"));
    if (!tool.loadModel())
        return PeopleTool::Failure;
    PersonManager *store = PersonManager::instance();
    QStringList uris;
    if (all) {
        uris = store->allPersons().uniqueKeys();
        // With --ignore-merges the store may be unreadable: that is no store without merges.
        if (store->error() != PersonManager::NoError)
            return PeopleTool::fail(QStringLiteral("nothing unmerged: ") + store->errorString());
        std::sort(uris.begin(), uris.end());
        if (uris.isEmpty()) {
            Output::status(QStringLiteral("No merges to undo."));
            return PeopleTool::Success;
        }
        if (!PeopleTool::canAsk() && !call.isSet(CommandOption::yes))
            return PeopleTool::fail(QStringLiteral("unmerge --all undoes %1 merges; give --yes to do it without a question").arg(uris.size()));
        if (!PeopleTool::confirm(QStringLiteral("Undo all %1 merges?").arg(uris.size()), call.isSet(CommandOption::yes))) {
            Output::status(QStringLiteral("Nothing unmerged."));
            return PeopleTool::Failure;
        }
    } else if (!PersonAddress(tool).resolveAll(call.arguments, &uris)) {
        return PeopleTool::Failure;
    }
    for (const QString &uri : std::as_const(uris)) {
        const bool merged = PersonAddress::isPersonUri(uri) ? !store->contactsForPersonUri(uri).isEmpty()
                                                            : !store->personUriForContact(uri).isNull();
        if (!merged)
            return PeopleTool::fail(QStringLiteral("\"%1\" is not part of a merged person").arg(uri));
    }
    // Every one or none, also when the process is killed midway.
    if (!store->unmergeContacts(uris))
        return PeopleTool::fail(QStringLiteral("\"%1\" not unmerged: %2").arg(uris.join(QLatin1String("\", \"")), store->errorString()));
    tool.out().beginList(QStringLiteral("unmerged"), {QStringLiteral("UNMERGED")});
    for (const QString &uri : std::as_const(uris))
        tool.out().record([&] { return QJsonValue(uri); }, [&] { return QStringList{uri}; });
    return PeopleTool::Success;
}
}

CommandFamily mergeCommands()
{
    CommandFamily family;
    family.options = {
        {{QStringLiteral("y"), CommandOption::yes}, QStringLiteral("Do not ask before merging, unmerging all, deleting, moving or removing an account.")},
        {{QStringLiteral("n"), CommandOption::dryRun}, QStringLiteral("With merge --duplicates: only show what would be merged.")},
        {CommandOption::duplicates, QStringLiteral("With merge: merge every group of duplicates.")},
        {CommandOption::all, QStringLiteral("With unmerge: undo every merge.")},
        {s_force, QStringLiteral("With merge: merge contacts marked apart too, clearing their marks.")},
    };
    const int any = Command::AnyNumber;
    family.commands = {
        {QStringLiteral("merge"), QStringLiteral("PERSON PERSON... | --duplicates"), QStringLiteral("merge persons into one; --duplicates: every group (asks)"), 0, any, {CommandOption::duplicates, CommandOption::yes, CommandOption::dryRun, s_force}, merge},
        {QStringLiteral("unmerge"), QStringLiteral("PERSON... | --all"), QStringLiteral("undo merges of contacts or persons; --all: every merge (asks)"), 0, any, {CommandOption::all, CommandOption::yes}, unmerge},
    };
    return family;
}
