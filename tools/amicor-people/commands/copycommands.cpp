// SPDX-License-Identifier: LGPL-2.1-or-later
#include "copycommands.h"

#include "addressbook.h"
#include "commandsupport.h"
#include "output.h"
#include "peopletool.h"
#include "personaddress.h"

#include <abstractcontact.h>
#include <apartstore.h>
#include <contactcard.h>
#include <personmanager.h>

#include <vcardconverter.h>

#include <QtCore/QJsonObject>
#include <QtCore/QUuid>

using namespace Amicor;

namespace
{
// The card of \a contact as \a target takes it: its stored bytes, with a UID of its own
// where \a target holds its UID (or a CardDAV book, which needs one, finds none).
QByteArray cardFor(const AbstractContact::Ptr &contact, const AddressBook &target, const QSet<QString> &uidsThere)
{
    // The stored text comes first because it is free of any rewriting; the second property serves
    // a contact that has no such text.
    QByteArray card = contact->propertyValue(AbstractContact::VCardTextProperty).toByteArray();
    if (card.isEmpty())
        card = contact->propertyValue(AbstractContact::VCardProperty).toByteArray();
    // Only a 2.1 card bound for CardDAV is rewritten, at the price of its exact bytes. The same
    // card keeps them on its way to the vCard folder, and so does a 3.0 or 4.0 card everywhere.
    if (target.kind() == AddressBook::Kind::CardDav && ContactCard::fromVCard(card).version() == QLatin1String("2.1")) {
        // CardDAV servers need vCard 3.0 at least (RFC 6352, 5.1).
        const VxContacts::VCardConverter converter;
        card = converter.createVCard(converter.parseVCard(card), VxContacts::VCardConverter::VCard30);
    }
    // Read after the conversion, from the card that will really be stored. With "a" and "b" in the
    // target, a card with UID "a" gets a new one and a card with "c" keeps its own.
    const QString uid = uidOfCard(card);
    if (uidsThere.contains(uid) || (uid.isEmpty() && target.kind() == AddressBook::Kind::CardDav))
        card = withUid(card, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return card;
}

// The merges and "not the same person" marks of \a from, now those of \a to; false when the store refused.
bool followMove(const QString &from, const QString &to)
{
    // The merges go first, and if the store refuses them the marks are not touched.
    PersonManager *merges = PersonManager::instance();
    if (!merges->renameContact(from, to))
        return false;
    ApartStore *marks = ApartStore::instance();
    const QStringList others = marks->contactsApartFrom(from);
    // The new marks are set before the old ones are removed, and && stops at the first refusal, so
    // a failure cannot lose a mark. With no marks there is nothing to do and the result is true.
    return others.isEmpty() || (marks->markApart(to, others) && marks->unmarkApart(from, others));
}

// A copy stands for the same human being as its original: one person of the two.
void joinOriginal(const QString &original, const QString &copy)
{
    PersonManager *merges = PersonManager::instance();
    // An empty result means that the merge failed. That is only a notice, because the copy itself
    // is stored by now.
    if (merges->mergeGroups({{original, copy}}).isEmpty())
        Output::status(QStringLiteral("amicor-people: the copy %1 stays a person of its own: %2").arg(copy, merges->errorString()));
}

// Works in two passes: first every card is named and checked, then, after the question for a move,
// the cards go over one by one. A failure in the second pass ends the command, and cards already
// done stay done.
int copyOrMove(PeopleTool &tool, const Invocation &call, bool move)
{
    const QString verb = move ? QStringLiteral("move") : QStringLiteral("copy");
    // The command table only permits --to and does not demand it, so its absence is caught here.
    if (!call.isSet(CommandOption::to))
        return PeopleTool::usageError(QStringLiteral("%1 needs the address book to put the cards in: --to BOOK (see 'amicor-people sources')").arg(verb));
    QString error;
    const AddressBook target = AddressBook::named(call.value(CommandOption::to), &error);
    if (!target.isValid())
        return PeopleTool::fail(error);
    if (!tool.loadModel())
        return PeopleTool::Failure;
    QStringList resolved;
    if (!PersonAddress(tool).resolveAll(call.arguments, &resolved))
        return PeopleTool::Failure;
    // A person stands for all of its cards.
    QStringList cards;
    for (const QString &uri : std::as_const(resolved))
        cards += PersonAddress::contactsOf(uri);
    // A person given together with one of its own contacts yields that card twice. A move would
    // then look for an original that it has just deleted.
    cards.removeDuplicates();
    QStringList named;
    // The index moves on only for cards that stay: after removeAt(0) in a, b, c the next card b is
    // at 0. The reference into the list must not be used after the removal.
    for (qsizetype i = 0; i < cards.size();) {
        const QString &card = cards.at(i);
        const QString person = personRow(tool, card).data().toString();
        // A card that is there already is no error, only nothing to do. The command fails further
        // down if no other card is left.
        if (target.holds(card)) {
            Output::status(QStringLiteral("amicor-people: the card of \"%1\" (%2) is in %3 already").arg(person, card, target.name()));
            cards.removeAt(i);
            continue;
        }
        // Found before anything is written, so one unsuitable card stops the command while all
        // books are still as they were.
        if (!AddressBook::ofContact(card).isValid())
            return PeopleTool::fail(QStringLiteral("the card of \"%1\" (%2) is of a source that %3 can't take it from").arg(person, card, verb));
        named.append(QStringLiteral("the card of \"%1\" (%2)").arg(person, card));
        ++i;
    }
    if (cards.isEmpty())
        return PeopleTool::fail(QStringLiteral("nothing to %1").arg(verb));
    // A move deletes the originals: the one rule for questions holds.
    if (move) {
        const QString question = cards.size() == 1
            ? QStringLiteral("Move %1 to %2?").arg(named.constFirst(), target.name())
            : QStringLiteral("Move these %1 cards to %2?\n  %3").arg(cards.size()).arg(target.name(), named.join(QLatin1String("\n  ")));
        if (!PeopleTool::confirm(question, call.isSet(CommandOption::yes))) {
            Output::status(QStringLiteral("Nothing moved."));
            return PeopleTool::Failure;
        }
    }

    tool.out().beginList(move ? QStringLiteral("moved") : QStringLiteral("copied"), {QStringLiteral("FROM"), QStringLiteral("TO")});
    // The UIDs are read once and then kept up to date by the loop, which saves asking the target
    // again for each card.
    QSet<QString> uidsThere = target.uids();
    int done = 0;
    for (const QString &from : std::as_const(cards)) {
        // Looked up only when its turn comes, since a card can vanish while those before it are
        // written.
        const AbstractContact::Ptr contact = tool.contactOf(from);
        if (!contact)
            return PeopleTool::fail(QStringLiteral("\"%1\" is gone meanwhile").arg(from));
        const QByteArray card = cardFor(contact, target, uidsThere);
        // The original is untouched up to here, so a refusal by the target needs nothing undone.
        const AddressBook::Written written = target.add(tool, card);
        if (!written.failure.isEmpty())
            return PeopleTool::fail(QStringLiteral("\"%1\" was not %2 to %3: %4; it stays where it was")
                                        .arg(from, move ? QStringLiteral("moved") : QStringLiteral("copied"), target.name(), written.failure));
        // Two cards of one run can share a UID: the first keeps it, and this entry makes cardFor()
        // give the second a new one.
        uidsThere.insert(uidOfCard(card));
        const QString to = written.uri;
        if (!move) {
            joinOriginal(from, to);
        } else if (!followMove(from, to)) {
            // Nothing is deleted while merges might still hang on the original. Both cards stay,
            // joined so that the person does not show up twice.
            joinOriginal(from, to);
            return PeopleTool::fail(QStringLiteral("\"%1\" was copied to %2 as %3, but its merges could not follow (%4); the original stays")
                                        .arg(from, target.name(), to, PersonManager::instance()->errorString()));
        } else if (const QString failure = AddressBook::ofContact(from).remove(from); !failure.isEmpty()) {
            // The merges go back to the card that stays, and the copy joins it.
            if (!followMove(to, from))
                Output::status(QStringLiteral("amicor-people: the merges of %1 stay with its copy %2").arg(from, to));
            // Needed whether or not the merges came back: both cards exist now and would otherwise
            // stand as two persons.
            joinOriginal(from, to);
            return PeopleTool::fail(QStringLiteral("\"%1\" was copied to %2 as %3, but the original could not be deleted: %4; both stay, as one person")
                                        .arg(from, target.name(), to, failure));
        }
        ++done;
        tool.out().record([&] { return QJsonObject{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}}; },
                          [&] { return QStringList{from, to}; });
    }
    // Reached only when each card went through, since every failure returns from inside the loop;
    // done is then the number of cards left after the checks.
    tool.out().summary(QStringLiteral("%1 %2 to %3.")
                           .arg(move ? QStringLiteral("Moved") : QStringLiteral("Copied"), counted(done, "card", "cards"), target.name()));
    return PeopleTool::Success;
}

int copy(PeopleTool &tool, const Invocation &call)
{
    return copyOrMove(tool, call, false);
}

int move(PeopleTool &tool, const Invocation &call)
{
    return copyOrMove(tool, call, true);
}
} // namespace

CommandFamily copyCommands()
{
    CommandFamily family;
    // Both commands take one argument or more. Only move accepts the option to skip the question,
    // because copy deletes nothing and does not ask.
    const int any = Command::AnyNumber;
    family.commands = {
        {QStringLiteral("copy"), QStringLiteral("PERSON... --to BOOK"),
         QStringLiteral("copy cards into another address book (see sources); a copy joins its person"), 1, any,
         {CommandOption::to}, copy},
        {QStringLiteral("move"), QStringLiteral("PERSON... --to BOOK"),
         QStringLiteral("move cards into another address book, with their merges (asks)"), 1, any, {CommandOption::to, CommandOption::yes}, move},
    };
    return family;
}
