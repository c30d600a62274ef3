// SPDX-License-Identifier: LGPL-2.1-or-later
#include "editcommands.h"

#include "accountcommands.h"
#include "commandsupport.h"
#include "peopletool.h"
#include "personaddress.h"
#include "output.h"

#include <basepersonsdatasourcev2.h>
#include <carddaveditjob.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <addressee.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>

#include <algorithm>

using namespace Amicor;

// Adds and deletes contacts, and reports success only with an answer from the source or server
// behind it. addContacts() is shared with other commands: it counts the usable cards, listens for
// new rows in the model, writes to a CardDAV book card by card or to the vCard source in one go,
// and waits until as many persons have appeared. bookForNewCards() picks the book and should be
// called first, so that a wrong name stops a command early. Deleting reduces each argument to one
// contact, asks once for all of them, and stops at the first refusal.
int addContacts(PeopleTool &tool, const QByteArray &text, const QString &from, const AddressBook &book)
{
    // Exports hold whole address books: every card that holds anything becomes a contact.
    const VxContacts::Addressee::List entries = VxContacts::VCardConverter().parseVCards(text);
    // This number is what the wait below aims at: of 5 entries with 2 empty ones, 3 new persons
    // are expected. Counting the empty ones would make the wait run into its timeout.
    const qsizetype cards = std::count_if(entries.cbegin(), entries.cend(), [](const VxContacts::Addressee &entry) { return !entry.isEmpty(); });
    if (cards == 0)
        return PeopleTool::fail(QStringLiteral("%1 holds no vCard").arg(from));
    if (!tool.loadModel(true))
        return PeopleTool::Failure;

    PersonsModel *model = tool.model();
    QList<QPersistentModelIndex> added;
    // Connected before anything is written, as rows may arrive during the write itself. Persistent
    // indexes are kept because later changes in the model can shift the row numbers.
    const QMetaObject::Connection collecting = QObject::connect(model, &QAbstractItemModel::rowsInserted, &tool,
                                                                [&](const QModelIndex &parent, int first, int last) {
        // A valid parent means a contact was put below a person, which is not a new person. Both
        // ends count: first 4 and last 6 add three rows.
        for (int row = first; !parent.isValid() && row <= last; ++row)
            added.append(model->index(row, 0));
    });
    // The slot refers to local variables, while tool and model outlive this function. The guard
    // disconnects it on each return, the early ones included.
    const auto disconnecting = qScopeGuard([&] { QObject::disconnect(collecting); });
    if (book.kind() == AddressBook::Kind::CardDav) {
        // Into the one CardDAV book, each card as the server's own, in the order given.
        for (const VxContacts::Addressee &entry : entries) {
            // Must skip the same entries as the count above, or the number waited for would not
            // match what was sent.
            if (entry.isEmpty())
                continue;
            const QByteArray card = VxContacts::VCardConverter().createVCard(entry, VxContacts::VCardConverter::VCard30);
            const QString failure = CardDavCommands::run(CardDavEditJob::addCard(card, book.url()), book.accountId()).failure;
            // The cards before this one are on the server already and stay there; those after it
            // are not tried.
            if (!failure.isEmpty())
                return PeopleTool::fail(QStringLiteral("the card of \"%1\" was not added to %2: %3; --book vcard puts it into the vCard folder")
                                            .arg(entry.realName(), book.name(), failure));
        }
    } else {
        // The vCard source alone: offered to every source, the card would go to a CardDAV book too.
        auto *source = qobject_cast<BasePersonsDataSourceV2 *>(PersonPluginManager::dataSource(QStringLiteral("vcard")));
        // The whole text goes over in one call, however many cards it holds; only the wait below
        // deals with their number.
        if (!source || !source->addContact({{AbstractContact::VCardProperty, text}}))
            return PeopleTool::fail(QStringLiteral("the vCard folder did not take the contact from %1").arg(from));
    }
    // At least as many, not exactly: an unrelated contact may turn up in the same time. If 2 of 3
    // came before the timeout, the message speaks of "1 of the 3 new contacts".
    if (!waitFor(model, &QAbstractItemModel::rowsInserted, s_changeTimeoutMs, [&] { return added.size() >= cards; })) {
        const QString what = cards == 1 ? QStringLiteral("the new contact")
                                        : QStringLiteral("%1 of the %2 new contacts").arg(cards - added.size()).arg(cards);
        return PeopleTool::fail(QStringLiteral("%1 did not appear within %2 s").arg(what).arg(s_changeTimeoutMs / 1000));
    }
    // The tool's list of URIs is from before the new cards, so it is refreshed before the persons
    // are printed.
    tool.refreshContactUris();
    tool.out().beginList(QStringLiteral("persons"), {QStringLiteral("PERSON")});
    for (const QPersistentModelIndex &person : std::as_const(added))
        tool.out().record([&] { return tool.personObject(person); }, [&] { return QStringList{uriOf(person)}; });
    return PeopleTool::Success;
}

// An unknown name is reported here, so a caller that gets an invalid book for it just returns
// Failure.
AddressBook bookForNewCards(const Invocation &call)
{
    if (!call.isSet(CardDavCommands::book))
        return AddressBook::forNewContacts();
    QString error;
    const AddressBook book = AddressBook::named(call.value(CardDavCommands::book), &error);
    if (!book.isValid())
        PeopleTool::fail(error);
    return book;
}

namespace
{
int add(PeopleTool &tool, const Invocation &call)
{
    const QString file = call.arguments.constFirst();
    QFile input;
    const bool opened = file == QLatin1String("-") ? input.open(stdin, QIODevice::ReadOnly) : (input.setFileName(file), input.open(QIODevice::ReadOnly));
    // A folder gets a reason of its own, because errorString() has nothing to say when the opening
    // worked.
    if (!opened || QFileInfo(file).isDir())
        return PeopleTool::fail(QStringLiteral("cannot read \"%1\": %2").arg(file, opened ? QStringLiteral("is a folder") : input.errorString()));
    // Settled before the input is read, so a wrong --book is told at once, even with a long input
    // on a pipe.
    const AddressBook book = bookForNewCards(call);
    if (!book.isValid())
        return PeopleTool::Failure;
    return addContacts(tool, input.readAll(), QStringLiteral("\"%1\"").arg(file), book);
}

int deleteContacts(PeopleTool &tool, const Invocation &call)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    QStringList uris;
    for (const QString &argument : call.arguments) {
        // The URI of a person is refused whatever the number of its contacts. A search term that
        // leads to a person is treated more gently below, where one contact is enough.
        if (PersonAddress::isPersonUri(argument))
            return PeopleTool::fail(QStringLiteral("\"%1\" is a person; delete takes the URI of one of its contacts").arg(argument));
    }
    if (!PersonAddress(tool).resolveAll(call.arguments, &uris))
        return PeopleTool::Failure;
    // The loop changes the list in place: after it, uris holds contacts alone, which the question
    // and the deletion below take for granted.
    for (QString &uri : uris) {
        if (!PersonAddress::isPersonUri(uri))
            continue;
        // A term named a merged person: only a person of one contact says which card to delete.
        const QModelIndex person = tool.model()->indexForPersonUri(uri);
        // A merged person is refused with the URIs of its contacts, from which the user can choose
        // one for the next call.
        if (tool.model()->rowCount(person) != 1) {
            QStringList contacts;
            for (int row = 0; row < tool.model()->rowCount(person); ++row)
                contacts.append(tool.contactUriOf(tool.model()->index(row, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>()));
            return PeopleTool::fail(QStringLiteral("\"%1\" is a person of %2 contacts; delete takes one of them:\n  %3")
                                        .arg(uri).arg(contacts.size()).arg(contacts.join(QLatin1String("\n  "))));
        }
        uri = tool.contactUriOf(tool.model()->index(0, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>());
    }
    // The question names whose card it is: a URI alone says little to the one who answers.
    QStringList named;
    for (const QString &uri : std::as_const(uris))
        named.append(QStringLiteral("the card of \"%1\" (%2)").arg(tool.personOfContact(uri).data().toString(), uri));
    const QString question = uris.size() == 1 ? QStringLiteral("Delete %1?").arg(named.constFirst())
                                              : QStringLiteral("Delete these %1 cards?\n  %2").arg(uris.size()).arg(named.join(QLatin1String("\n  ")));
    // One answer covers the whole list, and it comes before the first deletion, so a "no" leaves
    // each card in place.
    if (!PeopleTool::confirm(question, call.isSet(CommandOption::yes))) {
        Output::status(QStringLiteral("Nothing deleted."));
        return PeopleTool::Failure;
    }
    tool.out().beginList(QStringLiteral("deleted"), {QStringLiteral("DELETED")});
    for (const QString &uri : std::as_const(uris)) {
        // The tool answers from a list it keeps, so each check refreshes it first; otherwise the
        // card would seem to be there forever.
        const auto gone = [&] {
            tool.refreshContactUris();
            return !tool.isContactUri(uri);
        };
        if (CardDavCommands::isCardDavUri(uri)) {
            // The server's answer is awaited: a refusal is said, not taken for a slow listing.
            const QString failure = CardDavCommands::run(CardDavEditJob::removeCard(uri), CardDavCommands::accountOf(uri)).failure;
            // Cards deleted before this one stay deleted, and they are in the output already.
            if (!failure.isEmpty())
                return PeopleTool::fail(QStringLiteral("\"%1\" was not deleted: %2").arg(uri, failure));
        } else if (!PersonPluginManager::deleteContact(uri)) {
            // The part of the URI before the first ":" names the source, "vcard" for instance. A
            // source that exists but lacks the V2 interface cannot delete at all, which deserves a
            // clearer message than a deletion that failed.
            const auto *source = PersonPluginManager::dataSource(uri.section(QLatin1Char(':'), 0, 0));
            if (source && !qobject_cast<const BasePersonsDataSourceV2 *>(source))
                return PeopleTool::fail(QStringLiteral("%1 belongs to a read-only source").arg(uri));
            return PeopleTool::fail(QStringLiteral("no data source deleted \"%1\"").arg(uri));
        }
        // The source deleted it: that is the outcome, however slowly its listing follows.
        if (!waitFor(tool.model(), &QAbstractItemModel::rowsRemoved, s_changeTimeoutMs, gone))
            Output::status(QStringLiteral("amicor-people: \"%1\" was deleted; its source still lists it").arg(uri));
        // Written card by card and not at the end, so that after a later failure the output still
        // shows what is gone.
        tool.out().record([&] { return QJsonValue(uri); }, [&] { return QStringList{uri}; });
    }
    return PeopleTool::Success;
}
}

// Both commands need at least one argument: add() reads the first without a check, and
// deleteContacts() does so for its question when it has one card.
CommandFamily editCommands()
{
    CommandFamily family;
    const int any = Command::AnyNumber;
    family.commands = {
        {QStringLiteral("add"), QStringLiteral("FILE"), QStringLiteral("add the cards in FILE ('-': standard input) as new contacts"), 1, 1, {CardDavCommands::book}, add},
        {QStringLiteral("delete"), QStringLiteral("CONTACT..."), QStringLiteral("delete contacts from their source (asks)"), 1, any, {CommandOption::yes}, deleteContacts},
    };
    return family;
}
