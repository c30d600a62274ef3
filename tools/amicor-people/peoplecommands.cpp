// SPDX-License-Identifier: LGPL-2.1-or-later
#include "peoplecommands.h"

#include "contactdetails.h"
#include "duplicategroups.h"
#include "matchcommands.h"
#include "peopletool.h"
#include "personaddress.h"

#include <basepersonsdatasource.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <addressee.h>
#include <vcardconverter.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Amicor;

namespace
{
// How long add and delete wait for the model to show their effect.
constexpr int s_changeTimeoutMs = 10000;

// The long option names, shared by the table in peopleCommands() that declares them and the
// commands that ask an Invocation for them. Both sides must use the same spelling, so a renamed
// option is changed here and nowhere else in these functions.
const QString s_yes = QStringLiteral("yes");
const QString s_dryRun = QStringLiteral("dry-run");
const QString s_all = QStringLiteral("all");
const QString s_duplicates = QStringLiteral("duplicates");
const QString s_vcard = QStringLiteral("vcard");
const QString s_vcardVersion = QStringLiteral("vcard-version");
const QString s_output = QStringLiteral("output");

// Runs the event loop until \a signal of \a sender fires and \a done holds, or \a timeoutMs pass.
template<typename Sender, typename Signal>
bool waitFor(Sender *sender, Signal signal, int timeoutMs, const std::function<bool()> &done)
{
    // Asked before the loop starts: the change may have happened inside the call that caused it,
    // and its signal would then be gone before the connection below is made. Waiting for it would
    // run into the timeout although the work is done.
    if (done())
        return true;
    QEventLoop loop;
    // Tells the two ways out of the loop apart, since the timer and the condition both end it with
    // quit(). It stays false on a timeout.
    bool fired = false;
    // The loop is the context object, so the connection ends with it and the references captured
    // here can't outlive this call. A signal for which the condition doesn't hold yet leaves the
    // loop running: with two of three expected rows there, the wait goes on.
    QObject::connect(sender, signal, &loop, [&] {
        if (done()) {
            fired = true;
            loop.quit();
        }
    });
    // Bound to the loop as well: when the condition is met early, the loop is destroyed and the
    // pending timer has nothing left to call.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A nested event loop: other events, and the slots connected to the model, run in here.
    // Callers have to expect rows to have moved when waitFor() returns.
    loop.exec();
    return fired;
}

// Works on contact rows too: contacts() passes one to fill its PERSON column, so the role is read
// from the index as given, without going up to the parent.
QString uriOf(const QModelIndex &person)
{
    return person.data(PersonsModel::PersonUriRole).toString();
}

// The single address shown in listings, read through the person row. Code that needs all addresses
// reads AllEmailsProperty instead, as personLines() and email() do.
QString emailOf(PeopleTool &tool, const QModelIndex &person)
{
    return tool.model()->contactCustomProperty(person, AbstractContact::EmailProperty).toString();
}

// Repeated values are dropped and the first of each keeps its place: A, B, A becomes A, B. A
// person's contacts can hold the same address or number, which would otherwise be listed once for
// each of them. A variant without a value gives an empty list.
QStringList uniqueList(const QVariant &value)
{
    QStringList list = value.toStringList();
    list.removeDuplicates();
    return list;
}

// The person row that a resolved URI names: the person, or the person of the contact.
QModelIndex personRow(PeopleTool &tool, const QString &uri)
{
    // The person is tried first; an invalid index means that the URI is not one of a person in the
    // model, and it's then looked up as a contact. The result is invalid when neither lookup finds
    // it, so callers check it before use.
    const QModelIndex person = tool.model()->indexForPersonUri(uri);
    return person.isValid() ? person : tool.personOfContact(uri);
}

// The order of the cells is that of s_personHeaders below; a column added to one has to be added
// to the other at the same place. The last cell is the number of child rows, which are the
// person's contacts.
QStringList personCells(PeopleTool &tool, const QModelIndex &person)
{
    return {uriOf(person), person.data().toString(), emailOf(tool, person), QString::number(tool.model()->rowCount(person))};
}

const QStringList s_personHeaders{QStringLiteral("PERSON"), QStringLiteral("NAME"), QStringLiteral("E-MAIL"), QStringLiteral("CONTACTS")};

// The persons' cards as one vCard stream.
QByteArray cardsOf(PeopleTool &tool, const QList<QModelIndex> &persons, VxContacts::VCardConverter::Version version, int *count)
{
    // One converter serves for reading and writing. The cards are parsed and written anew rather
    // than joined as they are, so that the whole stream has the requested version whatever version
    // the sources hold.
    const VxContacts::VCardConverter converter;
    VxContacts::Addressee::List entries;
    // Persons in the order given, and within each its contacts in row order; the stream keeps that
    // order. A merged person contributes one card for each contact, not one combined card.
    for (const QModelIndex &person : persons) {
        for (int row = 0; row < tool.model()->rowCount(person); ++row) {
            const auto contact = tool.model()->index(row, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
            const QByteArray card = contact->propertyValue(AbstractContact::VCardProperty).toByteArray();
            const VxContacts::Addressee entry = converter.parseVCard(card);
            // A card that yields nothing when parsed is left out and not counted. A person with
            // three contacts, one of them without a usable card, gives two entries and a count of
            // 2.
            if (!entry.isEmpty())
                entries.append(entry);
        }
    }
    *count = int(entries.size());
    return converter.createVCards(entries, version);
}

// The version --vcard-version asks for; none, with the reason written, for one the writer lacks.
std::optional<VxContacts::VCardConverter::Version> vcardVersion(const Invocation &call)
{
    // Without the option the version is 4.0. The short forms "3" and "4" are accepted beside the
    // full ones; other text, such as "2.1" or an empty value, falls through to the error. Callers
    // ask for the version before they load the model, so a wrong value is reported without that
    // wait.
    const QString wanted = call.isSet(s_vcardVersion) ? call.value(s_vcardVersion) : QStringLiteral("4.0");
    if (wanted == QLatin1String("4.0") || wanted == QLatin1String("4"))
        return VxContacts::VCardConverter::VCard40;
    if (wanted == QLatin1String("3.0") || wanted == QLatin1String("3"))
        return VxContacts::VCardConverter::VCard30;
    PeopleTool::fail(QStringLiteral("--vcard-version takes 3.0 or 4.0, not \"%1\"").arg(wanted));
    return std::nullopt;
}

void writeCards(PeopleTool &tool, const QList<QModelIndex> &persons, VxContacts::VCardConverter::Version version)
{
    int count = 0;
    // Made before the output is asked for, since the JSON object needs the number of cards as well
    // as their text, and both come from this one pass.
    const QByteArray cards = cardsOf(tool, persons, version, &count);
    tool.out().document(
        QStringLiteral("export"),
        [&] {
            // The JSON form holds the whole stream as one string beside its version and card
            // count, so the bytes are decoded from UTF-8 here. The count is of cards, which can be
            // more than the persons exported.
            return QJsonObject{{QStringLiteral("vcardVersion"), version == VxContacts::VCardConverter::VCard40 ? QStringLiteral("4.0") : QStringLiteral("3.0")},
                               {QStringLiteral("cards"), count},
                               {QStringLiteral("vcard"), QString::fromUtf8(cards)}};
        },
        [&] { return cards; });
}

// A search without a match is no failure here: the listing is still written, empty, and the exit
// code is Success. exportCards() treats the same case as an error, and query() returns Failure for
// it.
int list(PeopleTool &tool, const Invocation &call)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    const QList<QModelIndex> persons = tool.personsMatching(call.arguments);
    // Said only when terms were given; an empty address book listed without terms needs no
    // explanation. As a summary it goes to standard error after the result, so the data on
    // standard output stays parseable.
    if (persons.isEmpty() && !call.arguments.isEmpty())
        tool.out().summary(QStringLiteral("No person matches \"%1\".").arg(call.arguments.join(QLatin1String("\", \""))));
    tool.out().beginList(QStringLiteral("persons"), s_personHeaders);
    // The callbacks capture the loop variable by reference, which holds because record() calls the
    // one it needs before it returns. With recordLater() the JSON is made later on another thread,
    // and such a reference would no longer do.
    for (const QModelIndex &person : persons)
        tool.out().record([&] { return tool.personObject(person); }, [&] { return personCells(tool, person); });
    return PeopleTool::Success;
}

// The terms choose persons, not contacts: each contact of a matching person is listed, including
// those that don't contain the term themselves.
int contacts(PeopleTool &tool, const Invocation &call)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    // Gathered from all persons before anything is written, because the listing is sorted by name
    // over all contacts and not person by person. Each row index goes with the contact's URI, as
    // sortedByName() takes them.
    QList<QPair<QModelIndex, QString>> rows;
    for (const QModelIndex &person : tool.personsMatching(call.arguments)) {
        for (int row = 0; row < tool.model()->rowCount(person); ++row) {
            const QModelIndex contact = tool.model()->index(row, 0, person);
            rows.append({contact, tool.contactUriOf(contact.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>())});
        }
    }
    tool.out().beginList(QStringLiteral("contacts"),
                         {QStringLiteral("CONTACT"), QStringLiteral("PERSON"), QStringLiteral("NAME"), QStringLiteral("E-MAIL")});
    for (const QModelIndex &contact : PeopleTool::sortedByName(rows)) {
        tool.out().record([&] { return tool.contactObject(contact); },
                          [&] {
                              // The contact behind the row gives its own URI and address. uriOf()
                              // on the same row gives the person, so the first two cells link the
                              // contact to the person it belongs to.
                              const auto pointer = contact.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
                              return QStringList{tool.contactUriOf(pointer), uriOf(contact), contact.data().toString(),
                                                 pointer->propertyValue(AbstractContact::EmailProperty).toString()};
                          });
    }
    return PeopleTool::Success;
}

// The file a data source was loaded from: the shared object that holds the virtual
// table of its most derived class (its meta-object may be a base class's).
QString pluginFileOf(const BasePersonsDataSource *source)
{
    // A polymorphic object starts with the pointer to its virtual table under the C++ ABI used on
    // Linux, so reading the first word of the object gives an address inside the library that
    // defines its class. The source must not be null, and BasePersonsDataSource must remain a
    // class with virtual functions at the start of the object.
    Dl_info info{};
    const void *vtable = *reinterpret_cast<const void *const *>(source);
    // dladdr() returns 0 when no loaded object contains the address, unlike most C functions,
    // where 0 means success. An empty string then stands for the unknown file, and the source is
    // still listed with its identifier.
    if (dladdr(vtable, &info) == 0 || !info.dli_fname)
        return {};
    // The loader reports the path as it was given to it, in the local 8-bit encoding, and it may
    // be relative; it's made absolute against the current folder.
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

int sources(PeopleTool &tool, const Invocation &)
{
    // No model: a source whose monitor would fail to load is still listed.
    QList<BasePersonsDataSource *> found = PersonPluginManager::dataSourcePlugins();
    // Sorted by identifier, so that the listing doesn't depend on the order in which the plug-ins
    // were loaded.
    std::sort(found.begin(), found.end(), [](BasePersonsDataSource *a, BasePersonsDataSource *b) {
        return a->sourceIdentifier() < b->sourceIdentifier();
    });
    // Two listings follow each other. In JSON their keys tell them apart; in piped text there is
    // no header, so each record starts with the word "source" or "failed", in a column whose
    // terminal header is left blank.
    tool.out().beginList(QStringLiteral("sources"), {QString(), QStringLiteral("SOURCE"), QStringLiteral("PLUG-IN FILE")});
    for (const BasePersonsDataSource *source : std::as_const(found)) {
        const QString id = source->sourceIdentifier();
        const QString file = pluginFileOf(source);
        tool.out().record([&] { return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("file"), file}}; },
                          [&] { return QStringList{QStringLiteral("source"), id, file}; });
    }
    // A map from file to reason, so these records come out ordered by file without a sort.
    const QMap<QString, QString> failed = PersonPluginManager::failedDataSourcePlugins();
    tool.out().beginList(QStringLiteral("failed"), {QString(), QStringLiteral("SKIPPED PLUG-IN FILE"), QStringLiteral("REASON")});
    for (auto it = failed.cbegin(); it != failed.cend(); ++it) {
        tool.out().record([&] { return QJsonObject{{QStringLiteral("file"), it.key()}, {QStringLiteral("reason"), it.value()}}; },
                          [&] { return QStringList{QStringLiteral("failed"), it.key(), it.value()}; });
    }
    // Checked after both listings are written: when nothing could be loaded, the files skipped and
    // their reasons are what the user needs to see, and the exit code still reports the failure.
    if (found.isEmpty())
        return PeopleTool::fail(QStringLiteral("no data source could be loaded from \"amicor/datasource\" below the Qt plug-in paths"));
    return PeopleTool::Success;
}

// Builds the text form of show: first what holds for the person as a whole, then one block for
// each contact. Fields are added without a check for content, and the empty ones are taken out in
// a single step at the end.
QList<Output::Detail> personLines(PeopleTool &tool, const QModelIndex &person)
{
    PersonsModel *model = tool.model();
    // Reads through the person row, which gathers from the contacts, while the blocks below read
    // from one contact directly. That's why the lists here go through uniqueList() and those of a
    // contact do not.
    const auto property = [&](const QString &key) { return model->contactCustomProperty(person, key); };
    QList<Output::Detail> lines{{QStringLiteral("Person"), uriOf(person)}, {QStringLiteral("Name"), person.data().toString()}};
    // The label stands on the first value alone; the others get an empty one, which details()
    // prints as a continuation. Two numbers under "Phone" give the lines ("Phone", first) and ("",
    // second). An empty list adds no line.
    const auto add = [&](const QString &label, const QStringList &values) {
        for (qsizetype i = 0; i < values.size(); ++i)
            lines.append({i == 0 ? label : QString(), values.at(i)});
    };
    add(QStringLiteral("E-mail"), uniqueList(property(AbstractContact::AllEmailsProperty)));
    add(QStringLiteral("Phone"), uniqueList(property(AbstractContact::AllPhoneNumbersProperty)));
    // Joined into one value, so the groups share a line. Without groups the joined text is empty,
    // and the line is removed at the end.
    add(QStringLiteral("Groups"), {uniqueList(property(AbstractContact::GroupsProperty)).join(QLatin1String(", "))});
    add(QStringLiteral("Presence"), {property(AbstractContact::PresenceProperty).toString()});
    // Taken from the JSON object so that both forms show the same size. A person without a photo
    // size has no array there and gets no line; an array of 96 and 128 is shown as "96x128".
    const QJsonValue photo = tool.personObject(person).value(QLatin1String("photoSize"));
    if (photo.isArray())
        add(QStringLiteral("Photo"), {QStringLiteral("%1x%2").arg(photo[0].toInt()).arg(photo[1].toInt())});
    for (int row = 0; row < model->rowCount(person); ++row) {
        const QModelIndex index = model->index(row, 0, person);
        const auto contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        // A pair with both parts empty prints as a blank line between blocks. The removal below
        // spares it, because it takes lines that have a label but no value.
        lines.append({QString(), QString()});
        lines.append({QStringLiteral("Contact"), tool.contactUriOf(contact)});
        add(QStringLiteral("  Name"), {index.data().toString()});
        add(QStringLiteral("  E-mail"), contact->propertyValue(AbstractContact::AllEmailsProperty).toStringList());
        add(QStringLiteral("  Phone"), contact->propertyValue(AbstractContact::AllPhoneNumbersProperty).toStringList());
        // Labels are indented to stand under "Contact". An empty label stays empty rather than
        // becoming two spaces: details() would otherwise take it for a label and print a colon
        // after it.
        for (const auto &line : ContactDetails(contact).lines())
            lines.append({line.first.isEmpty() ? QString() : QStringLiteral("  ") + line.first, line.second});
    }
    // Empty fields are left out.
    lines.erase(std::remove_if(lines.begin() + 2, lines.end(),
                               [](const Output::Detail &line) { return !line.first.isEmpty() && line.second.isEmpty(); }),
                lines.end());
    // The removal starts at the third line, so "Person" and "Name" are shown even when the name is
    // empty. Contact blocks come later and may lose their name line.
    return lines;
}

// The argument may name a person or one of its contacts; either way the whole person is shown,
// with all its contacts.
int show(PeopleTool &tool, const Invocation &call)
{
    // Checked even without --vcard, so a wrong version is an error for the details view as well.
    const auto version = vcardVersion(call);
    if (!version || !tool.loadModel())
        return PeopleTool::Failure;
    QStringList uris;
    if (!PersonAddress(tool).resolveAll(call.arguments, &uris))
        return PeopleTool::Failure;
    // The command table allows exactly one argument for show, so the first resolved URI is the one
    // meant.
    const QModelIndex person = personRow(tool, uris.constFirst());
    if (!person.isValid())
        return PeopleTool::failUnknown(QStringLiteral("unknown URI \"%1\"").arg(uris.constFirst()));
    if (call.isSet(s_vcard)) {
        writeCards(tool, {person}, *version);
        return PeopleTool::Success;
    }
    tool.out().details(QStringLiteral("person"), [&] { return tool.personObject(person); }, [&] { return personLines(tool, person); });
    return PeopleTool::Success;
}

// One listing of duplicate groups, as duplicates prints them and merge --dry-run.
void writeGroups(PeopleTool &tool, const QList<DuplicateGroup> &groups)
{
    // The order of the columns is that of the rows built in the text callback below, with the
    // group's number first.
    tool.out().beginList(QStringLiteral("groups"), {QStringLiteral("GROUP"), QStringLiteral("PERSON"), QStringLiteral("NAME"),
                                                    QStringLiteral("E-MAIL"), QStringLiteral("REASONS")});
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const DuplicateGroup &group = groups.at(i);
        tool.out().recordRows(
            [&] {
                // In JSON a group is an object with its members inside, so it needs no number.
                // Each member carries its own reasons, looked up by person URI; a person without
                // an entry gets an empty array.
                QJsonArray members;
                for (const QPersistentModelIndex &member : group.members)
                    members.append(QJsonObject{{QStringLiteral("reasons"), QJsonArray::fromStringList(group.reasons.value(uriOf(member)))},
                                               {QStringLiteral("person"), tool.personObject(member)}});
                return QJsonObject{{QStringLiteral("members"), members}};
            },
            [&] {
                // Text has no nesting, so every member gets a row that repeats the group's number,
                // counted from 1: a second group of three persons gives three rows that start with
                // 2. A script can group piped output by that first column.
                QList<QStringList> rows;
                for (const QPersistentModelIndex &member : group.members)
                    rows.append({QString::number(i + 1), uriOf(member), member.data().toString(), emailOf(tool, member),
                                 group.reasons.value(uriOf(member)).join(QLatin1String(", "))});
                return rows;
            });
        tool.out().endGroup();
    }
}

// Finding nothing is a success with an empty listing. Wrong rule options end as a usage error
// before the model is loaded, while a search that fails reports its own error text.
int duplicates(PeopleTool &tool, const Invocation &call)
{
    const std::optional<DuplicateRules> rules = duplicateRules(call);
    if (!rules)
        return PeopleTool::UsageError;
    if (!tool.loadModel())
        return PeopleTool::Failure;
    QList<DuplicateGroup> groups;
    QString error;
    if (!DuplicateGroup::find(tool.model(), *rules, &groups, &error))
        return PeopleTool::fail(error);
    writeGroups(tool, groups);
    tool.out().summary(groups.isEmpty() ? QStringLiteral("No duplicates found.")
                                    : QStringLiteral("%1 groups of duplicates.").arg(groups.size()));
    return PeopleTool::Success;
}

// Merges \a uris into one person and lists it; false when the store refused.
bool mergeOne(PeopleTool &tool, const QStringList &uris)
{
    PersonManager *store = PersonManager::instance();
    const QString person = store->mergeContacts(uris);
    if (person.isEmpty()) {
        PeopleTool::fail(QStringLiteral("nothing merged: ") + store->errorString());
        return false;
    }
    // Looked up after the merge, since the person may not have existed before it. If the model has
    // no row for it yet, the JSON falls back to an object with the URI alone, so the record is
    // written in both cases.
    const QModelIndex row = tool.model()->indexForPersonUri(person);
    tool.out().record([&] { return row.isValid() ? QJsonValue(tool.personObject(row)) : QJsonValue(QJsonObject{{QStringLiteral("personUri"), person}}); },
                      [&] { return QStringList{person}; });
    return true;
}

int mergeDuplicates(PeopleTool &tool, const Invocation &call, const DuplicateRules &rules)
{
    QList<DuplicateGroup> groups;
    QString error;
    if (!DuplicateGroup::find(tool.model(), rules, &groups, &error))
        return PeopleTool::fail(error);
    // Persons marked apart stay apart, even where a third joins them into one group.
    groups.removeIf([](const DuplicateGroup &group) {
        // An empty first URI means that no two members are marked apart. One such pair takes the
        // whole group out, not just the two: with A and B apart and C similar to both, none of the
        // three is merged. This runs before the dry run, which therefore shows the groups a real
        // run would merge.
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
    // Comes before the question and before the first change to the store, so a dry run neither
    // asks nor merges, even when --yes is given too.
    if (call.isSet(s_dryRun)) {
        writeGroups(tool, groups);
        tool.out().summary(QStringLiteral("Would merge %1 groups; nothing merged (dry run).").arg(groups.size()));
        return PeopleTool::Success;
    }
    if (PeopleTool::canAsk() && !call.isSet(s_yes)) {
        // The plan goes to standard error in one message, one line for a group, named after its
        // first member, and an indented line for each person in it. Standard output stays free for
        // the result.
        QString plan = QStringLiteral("Merging %1 groups of duplicates:").arg(groups.size());
        for (const DuplicateGroup &group : std::as_const(groups)) {
            plan += QStringLiteral("\n  %1:").arg(group.members.constFirst().data().toString());
            for (const QString &uri : group.personUris())
                plan += QStringLiteral("\n    ") + tool.out().shownCell(uri);
        }
        Output::status(plan);
        // The second argument is false because --yes has been ruled out by the condition around
        // it; the other commands hand the option to confirm() instead.
        if (!PeopleTool::confirm(QStringLiteral("Merge them?"), false)) {
            Output::status(QStringLiteral("Nothing merged."));
            return PeopleTool::Failure;
        }
    }
    // All URIs first: every merge changes the rows the groups point at.
    QList<QStringList> merges;
    // Plain strings, which stay valid while rows come and go. The loop below no longer touches the
    // groups or their indexes.
    for (const DuplicateGroup &group : std::as_const(groups))
        merges.append(group.personUris());
    tool.out().beginList(QStringLiteral("persons"), {QStringLiteral("PERSON")});
    int failed = 0;
    // A group that the store refuses doesn't stop the others: each is tried, and the failures are
    // counted. With five groups and one refusal, four persons are listed and the command ends with
    // "1 of 5 groups were not merged".
    for (const QStringList &uris : std::as_const(merges))
        failed += mergeOne(tool, uris) ? 0 : 1;
    if (failed > 0)
        return PeopleTool::fail(QStringLiteral("%1 of %2 groups were not merged").arg(failed).arg(merges.size()));
    tool.out().summary(QStringLiteral("Merged %1 groups.").arg(merges.size()));
    return PeopleTool::Success;
}

// Two commands in one: with --duplicates the groups come from the rules and no URI may be given;
// without it at least two arguments are needed. The command table can't express this dependence
// and allows any number, so it's checked here.
int merge(PeopleTool &tool, const Invocation &call)
{
    const bool duplicates = call.isSet(s_duplicates);
    if (duplicates ? !call.arguments.isEmpty() : call.arguments.size() < 2)
        return PeopleTool::usageError(QStringLiteral("wrong arguments for \"merge\" (merge URI URI... or merge --duplicates)"));
    // Options that would have no effect on a plain merge are refused rather than ignored.
    // Otherwise "merge A B --dry-run" would merge for real although the user asked for a trial.
    for (const QString &option : {s_dryRun, QStringLiteral("rules"), QStringLiteral("region")}) {
        if (!duplicates && call.isSet(option))
            return PeopleTool::usageError(QStringLiteral("--%1 goes with merge --duplicates").arg(option));
    }
    // Read before the model is loaded, so that a mistake in the rules is answered without that
    // wait. A plain merge passes through here too, but makes no use of the result.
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
        // A person URI is kept as it is. For a contact the store is asked, and an empty answer
        // means that it's in no merged person, so its own URI stays.
        const QString person = PersonAddress::isPersonUri(uri) ? QString() : PersonManager::instance()->personUriForContact(uri);
        if (!person.isEmpty())
            uri = person;
    }
    // Has to follow the replacement above. If A and B are already merged into P, "merge A B"
    // becomes P, P and then P alone, which is refused below; "merge A C" becomes P, C and adds C
    // to the person.
    uris.removeDuplicates();
    if (uris.size() < 2)
        return PeopleTool::fail(QStringLiteral("nothing to merge: %1 are one person already").arg(call.arguments.join(QLatin1String(", "))));
    tool.out().beginList(QStringLiteral("persons"), {QStringLiteral("PERSON")});
    return mergeOne(tool, uris) ? PeopleTool::Success : PeopleTool::Failure;
}

int unmerge(PeopleTool &tool, const Invocation &call)
{
    // Before the argument checks, which are those of a plain unmerge: with --apart the command is
    // handed over whole.
    if (marksApart(call))
        return unmergeApart(tool, call);
    const bool all = call.isSet(s_all);
    if (all ? !call.arguments.isEmpty() : call.arguments.isEmpty())
        return PeopleTool::usageError(QStringLiteral("wrong arguments for \"unmerge\" (unmerge URI... or unmerge --all)"));
    if (!tool.loadModel())
        return PeopleTool::Failure;
    PersonManager *store = PersonManager::instance();
    QStringList uris;
    if (all) {
        // The keys are persons and the values their contacts, so uniqueKeys() names each person
        // once. One person of three contacts and one of two give 2 merges in the question, not 5.
        // Sorting gives the listing a fixed order.
        uris = store->allPersons().uniqueKeys();
        std::sort(uris.begin(), uris.end());
        if (uris.isEmpty()) {
            Output::status(QStringLiteral("No merges to undo."));
            return PeopleTool::Success;
        }
        // Without a terminal to ask on, undoing everything needs an explicit --yes. This is a
        // separate check so that the error can name the option, rather than ending in "Nothing
        // unmerged.".
        if (!PeopleTool::canAsk() && !call.isSet(s_yes))
            return PeopleTool::fail(QStringLiteral("unmerge --all undoes %1 merges; give --yes to do it without a question").arg(uris.size()));
        if (!PeopleTool::confirm(QStringLiteral("Undo all %1 merges?").arg(uris.size()), call.isSet(s_yes))) {
            Output::status(QStringLiteral("Nothing unmerged."));
            return PeopleTool::Failure;
        }
    } else if (!PersonAddress(tool).resolveAll(call.arguments, &uris)) {
        return PeopleTool::Failure;
    }
    // All URIs are checked before the first is unmerged, so a wrong one among several leaves the
    // store untouched. A person counts as merged when the store has contacts for it, a contact
    // when the store has a person for it.
    for (const QString &uri : std::as_const(uris)) {
        const bool merged = PersonAddress::isPersonUri(uri) ? !store->contactsForPersonUri(uri).isEmpty()
                                                            : !store->personUriForContact(uri).isNull();
        if (!merged)
            return PeopleTool::fail(QStringLiteral("\"%1\" is not part of a merged person").arg(uri));
    }
    tool.out().beginList(QStringLiteral("unmerged"), {QStringLiteral("UNMERGED")});
    // Each undone merge is listed as soon as it's done. A refusal ends the loop, and what was
    // undone until then stays undone and stays in the listing, so the user can see how far it
    // went.
    for (const QString &uri : std::as_const(uris)) {
        if (!store->unmergeContact(uri))
            return PeopleTool::fail(QStringLiteral("\"%1\" not unmerged: %2").arg(uri, store->errorString()));
        tool.out().record([&] { return QJsonValue(uri); }, [&] { return QStringList{uri}; });
    }
    return PeopleTool::Success;
}

int add(PeopleTool &tool, const Invocation &call)
{
    const QString file = call.arguments.constFirst();
    QFile input;
    // "-" reads the standard input that is already open; any other name is set on the file first,
    // which the comma expression does before it opens it.
    const bool opened = file == QLatin1String("-") ? input.open(stdin, QIODevice::ReadOnly) : (input.setFileName(file), input.open(QIODevice::ReadOnly));
    // A folder is checked for separately because opening it can succeed. In that case
    // errorString() would have nothing useful to say, so the message gives its own reason.
    if (!opened || QFileInfo(file).isDir())
        return PeopleTool::fail(QStringLiteral("cannot read \"%1\": %2").arg(file, opened ? QStringLiteral("is a folder") : input.errorString()));
    const QByteArray text = input.readAll();
    // Exports hold whole address books: every card that holds anything becomes a contact.
    const VxContacts::Addressee::List entries = VxContacts::VCardConverter().parseVCards(text);
    // The number of new persons to wait for below. Empty entries are not counted, because waiting
    // for them would end in the timeout: a file of three cards, one of them empty, gives 2. The
    // text is parsed for this count only; the data source gets it unchanged.
    const qsizetype cards = std::count_if(entries.cbegin(), entries.cend(), [](const VxContacts::Addressee &entry) { return !entry.isEmpty(); });
    if (cards == 0)
        return PeopleTool::fail(QStringLiteral("\"%1\" holds no vCard").arg(file));
    if (!tool.loadModel(true))
        return PeopleTool::Failure;

    PersonsModel *model = tool.model();
    // Persistent indexes, because rows inserted later can shift the earlier ones while the rest of
    // the cards are still arriving.
    QList<QPersistentModelIndex> added;
    // Connected before addContact(), so that rows inserted during that call are collected too. It
    // also has to come before the connection in waitFor(): slots run in the order they were
    // connected, so a new row is already in the list when the condition counts it.
    const QMetaObject::Connection collecting = QObject::connect(model, &QAbstractItemModel::rowsInserted, &tool,
                                                                [&](const QModelIndex &parent, int first, int last) {
        // Rows below a valid parent are contacts of an existing person; new persons are inserted
        // at the top level, and the condition skips the loop for anything else.
        for (int row = first; !parent.isValid() && row <= last; ++row)
            added.append(model->index(row, 0));
    });
    // The slot refers to local variables while its context object, the tool, lives on after this
    // function. The guard cuts the connection on every return, and being declared after the list,
    // it does so before the list is destroyed.
    const auto disconnecting = qScopeGuard([&] { QObject::disconnect(collecting); });
    if (!PersonPluginManager::addContact({{AbstractContact::VCardProperty, text}}))
        return PeopleTool::fail(QStringLiteral("no data source accepted the contact from \"%1\"").arg(file));
    // At least as many rows, not exactly as many, since another program may add a person in the
    // meantime; such a row is then listed as well.
    if (!waitFor(model, &QAbstractItemModel::rowsInserted, s_changeTimeoutMs, [&] { return added.size() >= cards; })) {
        // Counts what is missing: with 3 of 5 cards there, the message says that 2 of the 5 new
        // contacts did not appear. The time is given in seconds, 10000 ms as 10.
        const QString what = cards == 1 ? QStringLiteral("the new contact")
                                        : QStringLiteral("%1 of the %2 new contacts").arg(cards - added.size()).arg(cards);
        return PeopleTool::fail(QStringLiteral("%1 did not appear within %2 s").arg(what).arg(s_changeTimeoutMs / 1000));
    }
    // The model has new rows since it was loaded, so the tool's contact URIs are brought up to
    // date before the persons are written out.
    tool.refreshContactUris();
    tool.out().beginList(QStringLiteral("persons"), {QStringLiteral("PERSON")});
    for (const QPersistentModelIndex &person : std::as_const(added))
        tool.out().record([&] { return tool.personObject(person); }, [&] { return QStringList{uriOf(person)}; });
    return PeopleTool::Success;
}

int deleteContacts(PeopleTool &tool, const Invocation &call)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    QStringList uris;
    // Looks at the arguments as typed, before they're resolved: a person URI given outright is
    // refused, even for a person of one contact. A search term that leads to a person is handled
    // further down.
    for (const QString &argument : call.arguments) {
        if (PersonAddress::isPersonUri(argument))
            return PeopleTool::fail(QStringLiteral("\"%1\" is a person; delete takes the URI of one of its contacts").arg(argument));
    }
    if (!PersonAddress(tool).resolveAll(call.arguments, &uris))
        return PeopleTool::Failure;
    for (QString &uri : uris) {
        if (!PersonAddress::isPersonUri(uri))
            continue;
        // A term named a merged person: only a person of one contact says which card to delete.
        const QModelIndex person = tool.model()->indexForPersonUri(uri);
        // With exactly one contact there's no doubt which card is meant, and its URI replaces the
        // person's. Otherwise nothing is deleted, and the message lists the contacts so that the
        // user can repeat the command with one of them.
        if (tool.model()->rowCount(person) != 1) {
            QStringList contacts;
            for (int row = 0; row < tool.model()->rowCount(person); ++row)
                contacts.append(tool.contactUriOf(tool.model()->index(row, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>()));
            return PeopleTool::fail(QStringLiteral("\"%1\" is a person of %2 contacts; delete takes one of them:\n  %3")
                                        .arg(uri).arg(contacts.size()).arg(contacts.join(QLatin1String("\n  "))));
        }
        uri = tool.contactUriOf(tool.model()->index(0, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>());
    }
    // Asked after all arguments are resolved, so the question names the actual cards rather than
    // the terms typed. One answer covers the whole list.
    const QString question = uris.size() == 1 ? QStringLiteral("Delete the card \"%1\"?").arg(uris.constFirst())
                                              : QStringLiteral("Delete these %1 cards?\n  %2").arg(uris.size()).arg(uris.join(QLatin1String("\n  ")));
    if (!PeopleTool::confirm(question, call.isSet(s_yes))) {
        Output::status(QStringLiteral("Nothing deleted."));
        return PeopleTool::Failure;
    }
    tool.out().beginList(QStringLiteral("deleted"), {QStringLiteral("DELETED")});
    for (const QString &uri : std::as_const(uris)) {
        // The URIs are refreshed at each check, since isContactUri() would otherwise answer from
        // the state before the deletion. The test is by URI and not by row count, because a
        // removed row may belong to an unrelated change.
        const auto gone = [&] {
            tool.refreshContactUris();
            return !tool.isContactUri(uri);
        };
        // One card at a time, each waited for before the next. A failure ends the command with the
        // earlier cards deleted and listed, and the later ones untouched.
        if (!PersonPluginManager::deleteContact(uri))
            return PeopleTool::fail(QStringLiteral("no data source deleted \"%1\"").arg(uri));
        // rowsRemoved fires for contacts below a person as well as for persons, so deleting one
        // card of a merged person is noticed too. A card that is gone before the wait begins is
        // caught by the first check in waitFor().
        if (!waitFor(tool.model(), &QAbstractItemModel::rowsRemoved, s_changeTimeoutMs, gone))
            return PeopleTool::fail(QStringLiteral("\"%1\" was deleted but is still listed after %2 s").arg(uri).arg(s_changeTimeoutMs / 1000));
        tool.out().record([&] { return QJsonValue(uri); }, [&] { return QStringList{uri}; });
    }
    return PeopleTool::Success;
}

// Without terms all persons are exported, and an empty address book is no error. Terms that match
// nobody are one, so that a script doesn't take an empty export for a good one.
int exportCards(PeopleTool &tool, const Invocation &call)
{
    const auto version = vcardVersion(call);
    if (!version || !tool.loadModel())
        return PeopleTool::Failure;
    const QList<QModelIndex> persons = tool.personsMatching(call.arguments);
    if (persons.isEmpty() && !call.arguments.isEmpty())
        return PeopleTool::failUnknown(QStringLiteral("no person matches \"%1\"").arg(call.arguments.join(QLatin1String("\", \""))));
    // After the checks for version, model and matches: a command that fails in one of these leaves
    // the output file alone. It must come before the cards are written, as later output goes to
    // wherever the stream points.
    if (call.isSet(s_output)) {
        QString error;
        if (!tool.out().redirect(call.value(s_output), &error))
            return PeopleTool::fail(QStringLiteral("cannot write \"%1\": %2").arg(call.value(s_output), error));
    }
    writeCards(tool, persons, *version);
    // Counts persons, while the JSON field "cards" counts cards; one merged person of two contacts
    // is 1 here and can be 2 there.
    tool.out().summary(QStringLiteral("Exported %1 persons.").arg(persons.size()));
    return PeopleTool::Success;
}

// email and phone: the mail clients' query format, "value<TAB>name<TAB>" after a status line.
int query(PeopleTool &tool, const Invocation &call, const QString &listKey, const QString &key, const QString &property, const QString &what)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    // Hits are collected before anything is written, because the status line that opens the text
    // form states their number.
    struct Hit {
        QString value;
        QString name;
        QString personUri;
    };
    QList<Hit> hits;
    // The terms select persons, and all values of a selected person are hits: someone found by
    // name who has two addresses gives two lines with the same name.
    for (const QModelIndex &person : tool.personsMatching(call.arguments)) {
        for (const QString &value : uniqueList(tool.model()->contactCustomProperty(person, property)))
            hits.append({value, person.data().toString(), uriOf(person)});
    }
    const QString terms = call.arguments.join(QLatin1String("\", \""));
    // The singular key serves twice, as the field name in JSON and in capitals as the terminal
    // header, so "address" heads its column as ADDRESS. The third header is blank to match the
    // empty third cell.
    tool.out().beginList(listKey, {key.toUpper(), QStringLiteral("NAME"), QString()},
                         QStringLiteral("%1 matching \"%2\": %3").arg(what, terms).arg(hits.size()));
    for (const Hit &hit : std::as_const(hits)) {
        // The empty last cell gives the line its closing tab when the cells are joined. JSON has
        // no use for it and carries the person's URI instead.
        tool.out().record(
            [&] { return QJsonObject{{key, hit.value}, {QStringLiteral("name"), hit.name}, {QStringLiteral("personUri"), hit.personUri}}; },
            [&] { return QStringList{hit.value, hit.name, QString()}; });
    }
    // No hit means a failing exit code, so a caller can test the result without reading it. The
    // listing and its status line with 0 are written all the same.
    return hits.isEmpty() ? PeopleTool::Failure : PeopleTool::Success;
}

// Differs from phone() only in the JSON keys, the property read and the words of the status line;
// the format is that of query().
int email(PeopleTool &tool, const Invocation &call)
{
    return query(tool, call, QStringLiteral("addresses"), QStringLiteral("address"), AbstractContact::AllEmailsProperty, QStringLiteral("E-mail addresses"));
}

int phone(PeopleTool &tool, const Invocation &call)
{
    return query(tool, call, QStringLiteral("numbers"), QStringLiteral("number"), AbstractContact::AllPhoneNumbersProperty, QStringLiteral("Phone numbers"));
}

// The connections are made after the model is loaded, so the persons already there are not
// announced as added. From then on, each change is written as an event of its own and flushed at
// once.
int watch(PeopleTool &tool, const Invocation &)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    PersonsModel *model = tool.model();
    Output &out = tool.out();
    // Captures the model pointer by value and is itself copied into the slots below, so it doesn't
    // depend on this function's variables.
    const auto contactAt = [model](const QModelIndex &parent, int row) {
        return model->index(row, 0, parent).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    };
    const auto personLink = [](const QString &personUri, const QString &contactUri) {
        return QJsonObject{{QStringLiteral("personUri"), personUri}, {QStringLiteral("contactUri"), contactUri}};
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &tool, [=, &tool, &out](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            // A valid parent means a contact that joined a person; without one, the new row is a
            // person.
            if (parent.isValid()) {
                // The contact is newer than the tool's URIs, so they're refreshed before its URI
                // is asked for.
                tool.refreshContactUris();
                const QString contact = tool.contactUriOf(contactAt(parent, row));
                out.event(QStringLiteral("contact added"),
                          [&] { return QJsonObject{{QStringLiteral("personUri"), uriOf(parent)}, {QStringLiteral("contact"), tool.contactObject(model->index(row, 0, parent))}}; },
                          [&] { return QStringList{uriOf(parent), contact}; });
            } else {
                const QModelIndex person = model->index(row, 0);
                out.event(QStringLiteral("person added"), [&] { return QJsonObject{{QStringLiteral("person"), tool.personObject(person)}}; },
                          [&] { return QStringList{uriOf(person), person.data().toString()}; });
            }
        }
    });
    // Connected to the signal sent before the removal: the rows can still be read then, and their
    // URIs and names are needed for the event. After the removal the same row number would name
    // another row or none.
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &tool, [=, &tool, &out](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (parent.isValid()) {
                const QString contact = tool.contactUriOf(contactAt(parent, row));
                out.event(QStringLiteral("contact removed"), [&] { return personLink(uriOf(parent), contact); },
                          [&] { return QStringList{uriOf(parent), contact}; });
            } else {
                const QModelIndex person = model->index(row, 0);
                out.event(QStringLiteral("person removed"),
                          [&] { return QJsonObject{{QStringLiteral("personUri"), uriOf(person)}, {QStringLiteral("name"), person.data().toString()}}; },
                          [&] { return QStringList{uriOf(person), person.data().toString()}; });
            }
        }
    });
    QObject::connect(model, &QAbstractItemModel::dataChanged, &tool, [&tool, &out](const QModelIndex &topLeft) {
        // Changes to contact rows make no event; the person's own row is the one reported.
        if (topLeft.parent().isValid())
            return;
        out.event(QStringLiteral("person changed"), [&] { return QJsonObject{{QStringLiteral("person"), tool.personObject(topLeft)}}; },
                  [&] { return QStringList{uriOf(topLeft), topLeft.data().toString()}; });
    });
    // What the merge store announces, this program's merges and other programs' alike.
    PersonManager *store = PersonManager::instance();
    // The signal gives the contact first, but the text record puts the person first, as the other
    // contact events do, so a reader finds the same columns in all of them.
    QObject::connect(store, &PersonManager::contactAddedToPerson, &tool, [=, &out](const QString &contactUri, const QString &personUri) {
        out.event(QStringLiteral("contact merged"), [&] { return personLink(personUri, contactUri); },
                  [&] { return QStringList{personUri, contactUri}; });
    });
    // The signal is taken with the contact alone, so the event names no person, unlike "contact
    // merged".
    QObject::connect(store, &PersonManager::contactRemovedFromPerson, &tool, [&out](const QString &contactUri) {
        out.event(QStringLiteral("contact unmerged"), [&] { return QJsonObject{{QStringLiteral("contactUri"), contactUri}}; },
                  [&] { return QStringList{contactUri}; });
    });
    Output::status(QStringLiteral("Watching %1 persons; press Ctrl+C to stop.").arg(model->rowCount()));
    // Runs until the application quits or the process is interrupted. The slots above do their
    // work from inside this call, and its value becomes the command's exit code.
    return QCoreApplication::exec();
}
}

// The table that ties command names to the functions above. Options shared by several commands are
// declared once, and each command lists the ones it accepts.
CommandFamily peopleCommands()
{
    CommandFamily family;
    family.options = {
        {{QStringLiteral("y"), s_yes}, QStringLiteral("Do not ask before merging, unmerging all or deleting.")},
        {{QStringLiteral("n"), s_dryRun}, QStringLiteral("With merge --duplicates: only show what would be merged.")},
        {s_duplicates, QStringLiteral("With merge: merge every group of duplicates.")},
        {s_all, QStringLiteral("With unmerge: undo every merge.")},
        {s_vcard, QStringLiteral("With show: print the person's cards as vCard.")},
        {s_vcardVersion, QStringLiteral("With export and show --vcard: write vCard <version> (4.0 or 3.0; default 4.0)."), QStringLiteral("version")},
        {{QStringLiteral("o"), s_output}, QStringLiteral("With export: write to <file> instead of standard output."), QStringLiteral("file")},
    };
    // Used as the upper limit where a command takes any number of arguments. The two numbers in
    // each entry are the least and the most allowed: show and add rely on their 1 and 1 when they
    // take the first argument unchecked, and merge and unmerge start from 0 because they do their
    // own check.
    const int any = Command::AnyNumber;
    family.commands = {
        {QStringLiteral("list"), QStringLiteral("[TERM...]"), QStringLiteral("the persons (matching a TERM), sorted by name"), 0, any, {}, list, true},
        {QStringLiteral("contacts"), QStringLiteral("[TERM...]"), QStringLiteral("the contacts (of persons matching a TERM)"), 0, any, {}, contacts, true},
        {QStringLiteral("show"), QStringLiteral("PERSON"), QStringLiteral("every field of a person, by contact; --vcard: its cards"), 1, 1, {s_vcard, s_vcardVersion}, show, true},
        {QStringLiteral("duplicates"), QString(), QStringLiteral("groups of persons that look like the same human being"), 0, 0, {}, duplicates, true},
        {QStringLiteral("merge"), QStringLiteral("PERSON PERSON... | --duplicates"), QStringLiteral("merge persons into one; --duplicates: every group (asks)"), 0, any, {s_duplicates, s_yes, s_dryRun}, merge},
        {QStringLiteral("unmerge"), QStringLiteral("PERSON... | --all"), QStringLiteral("undo merges of contacts or persons; --all: every merge (asks)"), 0, any, {s_all, s_yes}, unmerge},
        {QStringLiteral("add"), QStringLiteral("FILE"), QStringLiteral("add the cards in FILE ('-': standard input) as new contacts"), 1, 1, {}, add},
        {QStringLiteral("delete"), QStringLiteral("CONTACT..."), QStringLiteral("delete contacts from their source (asks)"), 1, any, {s_yes}, deleteContacts},
        {QStringLiteral("export"), QStringLiteral("[TERM...]"), QStringLiteral("the cards (of persons matching a TERM) as one vCard stream"), 0, any, {s_vcardVersion, s_output}, exportCards, true},
        {QStringLiteral("email"), QStringLiteral("TERM..."), QStringLiteral("matching e-mail addresses, as mail clients query them"), 1, any, {}, email, true},
        {QStringLiteral("phone"), QStringLiteral("TERM..."), QStringLiteral("matching phone numbers, in the same form"), 1, any, {}, phone, true},
        {QStringLiteral("sources"), QString(), QStringLiteral("the data sources, their plug-in files, and the files skipped"), 0, 0, {}, sources, true},
        {QStringLiteral("watch"), QString(), QStringLiteral("print every change of the persons until interrupted"), 0, 0, {}, watch},
    };
    return family;
}
