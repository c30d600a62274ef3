// SPDX-License-Identifier: LGPL-2.1-or-later
#include "listingcommands.h"

#include "commandsupport.h"
#include "peopletool.h"
#include "personaddress.h"
#include "contactdetails.h"
#include "contactentry.h"
#include "matchcommands.h"

#include <basepersonsdatasource.h>
#include <contactcard.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QCollator>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <dlfcn.h>

#include <algorithm>

using namespace Amicor;

namespace
{
const QString s_sort = QStringLiteral("sort");

// Persons matching terms need rows for those alone; all of them need the persons model.
bool loadFor(PeopleTool &tool, const Invocation &call)
{
    // After loadSources() a command should reach rows through person.model(), as the helpers below
    // do. Only the branch of list() without terms, which has called loadModel(), goes to
    // tool.model() directly.
    return call.arguments.isEmpty() ? tool.loadModel() : tool.loadSources();
}

// The persons by given or family name (what the first contact's card gives), ties and names without the part by name.
QList<QModelIndex> sortedByPart(const QList<QModelIndex> &persons, bool family)
{
    // Pairs each person with its sort key up front, so a card is parsed once per person and not
    // again at each comparison.
    QList<QPair<QModelIndex, QString>> keyed;
    for (const QModelIndex &person : persons) {
        const ContactCard card = ContactCard::fromContact(person.model()->index(0, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>());
        keyed.append({person, family ? card.familyName() : card.givenName()});
    }
    const QCollator collator = PeopleTool::nameCollator();
    // persons is sorted by name already: a stable sort keeps that order among equal parts.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        // Persons without the part go last: "Berg", "" and "Adam" become "Adam", "Berg", "". Two
        // empty parts compare as equal, which leaves them in name order.
        if (a.second.isEmpty() != b.second.isEmpty())
            return b.second.isEmpty();
        return collator.compare(a.second, b.second) < 0;
    });
    QList<QModelIndex> sorted;
    for (const auto &row : std::as_const(keyed))
        sorted.append(row.first);
    return sorted;
}

int list(PeopleTool &tool, const Invocation &call)
{
    // An unknown key is refused before anything is loaded.
    const QString sort = call.isSet(s_sort) ? call.value(s_sort) : QStringLiteral("name");
    if (sort != QLatin1String("name") && sort != QLatin1String("first") && sort != QLatin1String("last"))
        return PeopleTool::usageError(QStringLiteral("--sort takes first, last or name, not \"%1\"").arg(sort));
    if (!loadFor(tool, call))
        return PeopleTool::Failure;
    // Without terms every person is listed: each URI and name is read once, for the sort and the line.
    QList<QPair<QModelIndex, QString>> everyone;
    QStringList names;
    if (call.arguments.isEmpty()) {
        // Both lists are filled in model row order, and the cells below look them up by
        // person.row(). Skipping a row here, or reordering either list later, would put one
        // person's URI and name on another's line.
        const int rows = tool.model()->rowCount();
        everyone.reserve(rows);
        names.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex person = tool.model()->index(row, 0);
            everyone.append({person, uriOf(person)});
            names.append(person.data().toString());
        }
    }
    QList<QModelIndex> persons = call.arguments.isEmpty() ? PeopleTool::sortedByName(everyone, names) : tool.personsMatching(call.arguments);
    // Runs on a list already sorted by name, since sortedByPart() relies on that order for its
    // ties.
    if (sort != QLatin1String("name"))
        persons = sortedByPart(persons, sort == QLatin1String("last"));
    // Terms that match nobody give a message and an empty list here, and the command still
    // succeeds. exportCards() treats the same case as a failure.
    if (persons.isEmpty() && !call.arguments.isEmpty())
        tool.out().summary(QStringLiteral("No person matches \"%1\".").arg(call.arguments.join(QLatin1String("\", \""))));
    tool.out().beginList(QStringLiteral("persons"), personHeaders());
    for (const QModelIndex &person : persons) {
        const auto cells = [&] {
            // The list is empty when terms were given, and then the person's row number has
            // nothing to index, so the cells are read from the person itself. Otherwise the values
            // gathered above are reused.
            return everyone.isEmpty() ? personCells(tool, person)
                                      : personCells(tool, person, everyone.at(person.row()).second, names.at(person.row()));
        };
        tool.out().recordLater([&] { return tool.personObjectLater(person); }, cells);
    }
    return PeopleTool::Success;
}

int contacts(PeopleTool &tool, const Invocation &call)
{
    if (!loadFor(tool, call))
        return PeopleTool::Failure;
    // Gathers the contacts of all persons before sorting, each with its URI beside it as
    // sortedByName() takes them. The listing is therefore ordered by contact name, and the
    // contacts of one person need not stand together.
    QList<QPair<QModelIndex, QString>> rows;
    for (const QModelIndex &person : tool.personsMatching(call.arguments)) {
        for (int row = 0; row < person.model()->rowCount(person); ++row) {
            const QModelIndex contact = person.model()->index(row, 0, person);
            rows.append({contact, tool.contactUriOfRow(contact)});
        }
    }
    tool.out().beginList(QStringLiteral("contacts"),
                         {QStringLiteral("CONTACT"), QStringLiteral("PERSON"), QStringLiteral("NAME"), QStringLiteral("E-MAIL")});
    for (const QModelIndex &contact : PeopleTool::sortedByName(rows)) {
        tool.out().record([&] { return tool.contactObject(contact); },
                          [&] {
                              const auto pointer = contact.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
                              return QStringList{tool.contactUriOfRow(contact), uriOf(contact), contact.data().toString(),
                                                 pointer->propertyValue(AbstractContact::EmailProperty).toString()};
                          });
    }
    return PeopleTool::Success;
}

// The file a data source was loaded from: the shared object that holds the virtual
// table of its most derived class (its meta-object may be a base class's).
QString pluginFileOf(const BasePersonsDataSource *source)
{
    Dl_info info{};
    // A polymorphic object of this kind starts with the pointer to its virtual table under the C++
    // ABI used on Linux. dladdr() then tells which loaded file contains that address. This depends
    // on the ABI and is not promised by the C++ language.
    const void *vtable = *reinterpret_cast<const void *const *>(source);
    // dladdr() returns 0 when the address lies in no loaded object. The source is then still
    // listed, with an empty file.
    if (dladdr(vtable, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

// Writes three lists in turn: the loaded sources, the plug-in files that failed, and the address
// books. Only the last needs the contacts, so the first two are written even when loading those
// fails.
int sources(PeopleTool &tool, const Invocation &)
{
    // No model: a source whose monitor would fail to load is still listed.
    QList<BasePersonsDataSource *> found = PersonPluginManager::dataSourcePlugins();
    // Sorted by identifier, so the listing does not follow the order in which the plug-ins were
    // found.
    std::sort(found.begin(), found.end(), [](BasePersonsDataSource *a, BasePersonsDataSource *b) {
        return a->sourceIdentifier() < b->sourceIdentifier();
    });
    tool.out().beginList(QStringLiteral("sources"), {QString(), QStringLiteral("SOURCE"), QStringLiteral("PLUG-IN FILE")});
    for (const BasePersonsDataSource *source : std::as_const(found)) {
        const QString id = source->sourceIdentifier();
        const QString file = pluginFileOf(source);
        tool.out().record([&] { return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("file"), file}}; },
                          [&] { return QStringList{QStringLiteral("source"), id, file}; });
    }
    const QMap<QString, QString> failed = PersonPluginManager::failedDataSourcePlugins();
    tool.out().beginList(QStringLiteral("failed"), {QString(), QStringLiteral("SKIPPED PLUG-IN FILE"), QStringLiteral("REASON")});
    for (auto it = failed.cbegin(); it != failed.cend(); ++it) {
        tool.out().record([&] { return QJsonObject{{QStringLiteral("file"), it.key()}, {QStringLiteral("reason"), it.value()}}; },
                          [&] { return QStringList{QStringLiteral("failed"), it.key(), it.value()}; });
    }
    // Checked only after the failed files are listed, so that the reasons for having no source
    // appear before the command gives up.
    if (found.isEmpty())
        return PeopleTool::fail(QStringLiteral("no data source could be loaded from \"amicor/datasource\" below the Qt plug-in paths"));
    // An address book is where its cards are: a folder of the vCard source, a CardDAV book.
    if (!tool.loadSources(true))
        return PeopleTool::Failure;
    QMap<QString, int> books;
    // Cuts the fragment first and then the last path segment: "scheme:/a/work/x.vcf#2" becomes
    // "scheme:/a/work". Cutting in this order keeps a slash inside the fragment from being taken
    // for a path separator. Each contact URI counts, so two cards in one file add two, and a new
    // key starts from zero.
    for (const QString &uri : tool.contactUris())
        ++books[uri.section(u'#', 0, 0).section(u'/', 0, -2)];
    tool.out().beginList(QStringLiteral("addressBooks"), {QString(), QStringLiteral("ADDRESS BOOK"), QStringLiteral("CONTACTS")});
    for (auto it = books.cbegin(); it != books.cend(); ++it) {
        tool.out().record([&] { return QJsonObject{{QStringLiteral("uri"), it.key()}, {QStringLiteral("contacts"), it.value()}}; },
                          [&] { return QStringList{QStringLiteral("book"), it.key(), QString::number(it.value())}; });
    }
    return PeopleTool::Success;
}

// Builds the lines in three steps: the person's united values, then a block for each contact, then
// the photo line and the removal of empty fields. The lambdas below append freely and leave the
// filtering to the end.
QList<Output::Detail> personLines(PeopleTool &tool, const QModelIndex &person)
{
    const QAbstractItemModel *model = person.model();
    const auto property = [&](const QString &key) { return PeopleTool::propertyOf(person, key); };
    // These two lines must stay first, because the clean-up at the end skips exactly two and so
    // keeps them even when their value is empty.
    QList<Output::Detail> lines{{QStringLiteral("Person"), uriOf(person)}, {QStringLiteral("Name"), person.data().toString()}};
    const auto add = [&](const QString &label, const QStringList &values) {
        // Only the first value carries the label: two phone numbers give a line labelled "Phone"
        // and one with an empty label below it. An empty list adds no line at all.
        for (qsizetype i = 0; i < values.size(); ++i)
            lines.append({i == 0 ? label : QString(), values.at(i)});
    };
    add(QStringLiteral("E-mail"), uniqueList(property(AbstractContact::AllEmailsProperty)));
    add(QStringLiteral("Phone"), uniqueList(property(AbstractContact::AllPhoneNumbersProperty)));
    // Joining always yields one string, so a person without groups gets a line with an empty
    // value, which the final clean-up removes.
    add(QStringLiteral("Groups"), {uniqueList(property(AbstractContact::GroupsProperty)).join(QLatin1String(", "))});
    add(QStringLiteral("Presence"), {property(AbstractContact::PresenceProperty).toString()});
    // Each card parsed once; the person's photo is its first contact's that has one.
    const qsizetype photoLine = lines.size();
    QSize photo;
    for (int row = 0; row < model->rowCount(person); ++row) {
        const QModelIndex index = model->index(row, 0, person);
        const auto contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        const ContactEntry card(contact);
        // A default QSize is invalid, so cards are asked until one reports a valid size, and later
        // photos are ignored.
        if (!photo.isValid())
            photo = card.photoSize();
        // A blank separator before each contact. The clean-up drops only lines that have a label
        // but no value, so this one survives.
        lines.append({QString(), QString()});
        lines.append({QStringLiteral("Contact"), tool.contactUriOfRow(index)});
        add(QStringLiteral("  Name"), {index.data().toString()});
        add(QStringLiteral("  E-mail"), contact->propertyValue(AbstractContact::AllEmailsProperty).toStringList());
        add(QStringLiteral("  Phone"), contact->propertyValue(AbstractContact::AllPhoneNumbersProperty).toStringList());
        for (const auto &line : ContactDetails(card.entry()).lines())
            lines.append({line.first.isEmpty() ? QString() : QStringLiteral("  ") + line.first, line.second});
    }
    // The insertion has to come before the clean-up: removing an empty Groups or Presence line
    // first would shift the lines, and the photo would land inside the first contact's block.
    if (photo.isValid())
        lines.insert(photoLine, {QStringLiteral("Photo"), QStringLiteral("%1x%2").arg(photo.width()).arg(photo.height())});
    // Empty fields are left out.
    lines.erase(std::remove_if(lines.begin() + 2, lines.end(),
                               [](const Output::Detail &line) { return !line.first.isEmpty() && line.second.isEmpty(); }),
                lines.end());
    return lines;
}

int show(PeopleTool &tool, const Invocation &call)
{
    // The version is checked even without --vcard, so a bad value fails before the sources are
    // loaded.
    const auto version = vcardVersion(call);
    if (!version || !tool.loadSources())
        return PeopleTool::Failure;
    QStringList uris;
    if (!PersonAddress(tool).resolveAll(call.arguments, &uris))
        return PeopleTool::Failure;
    // constFirst() needs a non-empty list. The command table admits exactly one argument for show,
    // and that must hold if its limits are changed.
    const QModelIndex person = personRow(tool, uris.constFirst());
    // An address can resolve to a URI that no loaded person has, which is reported as unknown with
    // the resolved URI and not the text typed.
    if (!person.isValid())
        return PeopleTool::failUnknown(QStringLiteral("unknown URI \"%1\"").arg(uris.constFirst()));
    if (call.isSet(CommandOption::vcard)) {
        writeCards(tool, {person}, *version);
        return PeopleTool::Success;
    }
    tool.out().details(QStringLiteral("person"), [&] { return tool.personObject(person); }, [&] { return personLines(tool, person); });
    return PeopleTool::Success;
}


int duplicates(PeopleTool &tool, const Invocation &call)
{
    // Bad rules end the command as a usage error before the model is loaded.
    const std::optional<DuplicateRules> rules = duplicateRules(call);
    if (!rules)
        return PeopleTool::UsageError;
    // The search for groups runs over tool.model(), so this loads the full persons model and not
    // just the sources.
    if (!tool.loadModel())
        return PeopleTool::Failure;
    QList<DuplicateGroup> groups;
    QString error;
    // A search that fails is told apart from one that finds nothing: the first ends with its
    // error, the second with a message and Success.
    if (!DuplicateGroup::find(tool.model(), *rules, &groups, &error))
        return PeopleTool::fail(error);
    writeGroups(tool, groups);
    tool.out().summary(groups.isEmpty() ? QStringLiteral("No duplicates found.")
                                    : QStringLiteral("%1 of duplicates.").arg(counted(groups.size(), "group", "groups")));
    return PeopleTool::Success;
}

// email and phone: the mail clients' query format, "value<TAB>name<TAB>" after a status line.
int query(PeopleTool &tool, const Invocation &call, const QString &listKey, const QString &key, const QString &property, const QString &what)
{
    if (!tool.loadSources())
        return PeopleTool::Failure;
    // The property decides the mode: phone numbers are filtered by term and compared by number,
    // while e-mail addresses of a matching person are all taken.
    const bool numbers = property == AbstractContact::AllPhoneNumbersProperty;
    // Built from the same terms that pick the persons below. They are needed again to tell which
    // part of a person matched, which personsMatching() does not return.
    const QList<PersonSearch> searches = tool.searchesFor(call.arguments);
    struct Hit {
        QString value;
        QString name;
        QString personUri;
    };
    // The hits are collected before any output, because the status line that opens the list states
    // their number.
    QList<Hit> hits;
    // Each value once, though two cards not merged share it: an address without regard to
    // case, a number in international form.
    QSet<QString> listed;
    for (const QModelIndex &person : tool.personsMatching(call.arguments)) {
        const QString name = person.data().toString();
        const QStringList values = uniqueList(PeopleTool::propertyOf(person, property));
        // A caller-ID lookup finds the person by one number: that number is the answer.
        const QStringList emails = PeopleTool::propertyOf(person, AbstractContact::AllEmailsProperty).toStringList();
        // True for e-mail in any case. For phone it asks whether a term matches the name or an
        // address, with the numbers left out. Searching "Anna" therefore gives all of her numbers,
        // while searching one of her numbers leaves this false.
        const bool foundByName = !numbers || std::any_of(searches.cbegin(), searches.cend(), [&](const PersonSearch &search) {
            return search.matches(name, emails, {});
        });
        for (const QString &value : values) {
            // When only a number led to the person, each value is tested alone, and just the terms
            // that are numbers count. Of a person's two numbers, only the one searched for passes.
            if (!foundByName && std::none_of(searches.cbegin(), searches.cend(), [&](const PersonSearch &search) {
                    return search.isNumber() && search.matches(QString(), {}, {value});
                }))
                continue;
            const QString identity = numbers ? PersonSearch::numberKeys(value, tool.phoneRegion()).value(0, value) : value.toLower();
            if (listed.contains(identity))
                continue;
            listed.insert(identity);
            // The set spans all persons, so a shared value appears only with the first person that
            // has it. The hit keeps the original spelling, not the form used for comparing.
            hits.append({value, name, uriOf(person)});
        }
    }
    const QString terms = call.arguments.join(QLatin1String("\", \""));
    // The third column stays empty in both the heading and the rows, which gives the line its
    // closing tab.
    tool.out().beginList(listKey, {key.toUpper(), QStringLiteral("NAME"), QString()},
                         QStringLiteral("%1 matching \"%2\": %3").arg(what, terms).arg(hits.size()));
    for (const Hit &hit : std::as_const(hits)) {
        tool.out().record(
            [&] { return QJsonObject{{key, hit.value}, {QStringLiteral("name"), hit.name}, {QStringLiteral("personUri"), hit.personUri}}; },
            [&] { return QStringList{hit.value, hit.name, QString()}; });
    }
    // Nothing found still writes the status line, but the exit code is Failure, so a calling
    // script can tell the cases apart.
    return hits.isEmpty() ? PeopleTool::Failure : PeopleTool::Success;
}

int email(PeopleTool &tool, const Invocation &call)
{
    // Differs from phone() only in the labels and the property, and the property also switches
    // query() to its treatment of addresses.
    return query(tool, call, QStringLiteral("addresses"), QStringLiteral("address"), AbstractContact::AllEmailsProperty, QStringLiteral("E-mail addresses"));
}

int phone(PeopleTool &tool, const Invocation &call)
{
    return query(tool, call, QStringLiteral("numbers"), QStringLiteral("number"), AbstractContact::AllPhoneNumbersProperty, QStringLiteral("Phone numbers"));
}
}

CommandFamily listingCommands()
{
    CommandFamily family;
    // Only the options that belong here are described. show also accepts the vCard version, whose
    // description is in exportCommand().
    family.options = {
        {CommandOption::vcard, QStringLiteral("With show: print the person's cards as vCard; with edit: edit the card as vCard text.")},
        {s_sort, QStringLiteral("With list: sort by <key>: first (given name), last (family name) or name (the default)."), QStringLiteral("key")},
    };
    const int any = Command::AnyNumber;
    // The two numbers after each description are the fewest and the most arguments. query() quotes
    // its terms in the status line, so email and phone ask for at least one.
    family.commands = {
        {QStringLiteral("list"), QStringLiteral("[TERM...]"), QStringLiteral("the persons (matching a TERM), sorted by name (--sort)"), 0, any, {s_sort}, list, true},
        {QStringLiteral("contacts"), QStringLiteral("[TERM...]"), QStringLiteral("the contacts (of persons matching a TERM)"), 0, any, {}, contacts, true},
        {QStringLiteral("show"), QStringLiteral("PERSON"), QStringLiteral("every field of a person, by contact; --vcard: its cards"), 1, 1, {CommandOption::vcard, CommandOption::vcardVersion}, show, true},
        {QStringLiteral("duplicates"), QString(), QStringLiteral("groups of persons that look like the same human being"), 0, 0, {}, duplicates, true},
        {QStringLiteral("email"), QStringLiteral("TERM..."), QStringLiteral("matching e-mail addresses, as mail clients query them"), 1, any, {}, email, true},
        {QStringLiteral("phone"), QStringLiteral("TERM..."), QStringLiteral("matching phone numbers, in the same form"), 1, any, {}, phone, true},
        {QStringLiteral("sources"), QString(), QStringLiteral("the data sources, their plug-in files, and the files skipped"), 0, 0, {}, sources, true},
    };
    return family;
}
