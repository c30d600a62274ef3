// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cardcommands.h"

#include "accountcommands.h"
#include "cardtemplate.h"
#include "commandsupport.h"
#include "editcommands.h"
#include "mailsender.h"
#include "output.h"
#include "peopletool.h"
#include "personaddress.h"
#include "texteditor.h"

#include <abstracteditablecontact.h>
#include <carddaveditjob.h>
#include <contactcard.h>
#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>

#include <cstdio>
#include <unistd.h>

using namespace Amicor;

namespace
{
namespace Option
{
// Turns fields from options, a file, the editor or a mail's header into a ContactCard and stores
// it. New cards go as vCard bytes to addContacts(), which loads the model and waits for the
// contact to show up. Changes to an existing card pass through contactToEdit(), which needs a
// loaded model and narrows a person down to one contact, and then through writeCard(), which picks
// the CardDAV job or the source's own write by the URI. Helpers report through an error string or
// have told the user already when they return nothing, so their callers just return Failure.
const QString name = QStringLiteral("name");
const QString email = QStringLiteral("email");
const QString phone = QStringLiteral("phone");
const QString address = QStringLiteral("address");
const QString organization = QStringLiteral("organization");
const QString birthday = QStringLiteral("birthday");
const QString note = QStringLiteral("note");
const QString from = QStringLiteral("from");
} // namespace Option

// Leading blank lines and lower case are accepted, so "\n begin:vcard" counts as a card. Only the
// start is looked at; whether the rest parses is left to ContactCard::fromVCard().
bool isVCardText(const QByteArray &text)
{
    return text.trimmed().toUpper().startsWith("BEGIN:VCARD");
}

// The fields given as options, in the template's form, so that one reader checks them all.
QString fieldsOfOptions(const Invocation &call)
{
    // With --name "Ann Lee" and --phone 123 the text becomes "Name: Ann Lee", "Phones:" and "-
    // 123", each on its own line. It stays empty only when none of these options is set, and
    // newContact() relies on that to tell whether fields were given at all.
    QString text;
    if (call.isSet(Option::name))
        text += QLatin1String("Name: ") + call.value(Option::name) + u'\n';
    if (call.isSet(Option::organization))
        text += QLatin1String("Organization: ") + call.value(Option::organization) + u'\n';
    if (call.isSet(Option::birthday))
        text += QLatin1String("Birthday: ") + call.value(Option::birthday) + u'\n';
    // Writes one label and below it a "- " line for each time the option was given. An option that
    // is not set leaves no label behind.
    const auto list = [&](const char *label, const QString &option) {
        if (!call.isSet(option))
            return;
        text += QLatin1String(label) + QLatin1String(":\n");
        for (const QString &value : call.values(option))
            text += QLatin1String("- ") + value + u'\n';
    };
    list("Emails", Option::email);
    list("Phones", Option::phone);
    list("Addresses", Option::address);
    if (call.isSet(Option::note)) {
        // A note may have several lines, so it is written as a YAML block: each line is indented
        // by two spaces, which marks it as part of the note and not as a field of its own.
        text += QLatin1String("Note: |\n");
        for (const QString &line : call.value(Option::note).split(u'\n'))
            text += QLatin1String("  ") + line + u'\n';
    }
    return text;
}

// A new card given only a name gets its parts too: the last word is the family name.
void completeName(ContactCard *card)
{
    // A card that has either part already is left alone, so names the user split himself are not
    // overwritten.
    if (!card->givenName().isEmpty() || !card->familyName().isEmpty())
        return;
    // simplified() trims the ends and makes each run of white space one space, so the search below
    // finds a real gap between two words and never a trailing one.
    const QString name = card->formattedName().simplified();
    const qsizetype space = name.lastIndexOf(u' ');
    // A single word becomes the given name. An empty name takes this way too and leaves the given
    // name empty.
    if (space < 0) {
        card->setGivenName(name);
        return;
    }
    // For "Ann Mary Lee" the last space is at 8: left(8) gives "Ann Mary" and mid(9) gives "Lee",
    // so the space itself lands in neither part.
    card->setGivenName(name.left(space));
    card->setFamilyName(name.mid(space + 1));
}

// Reads \a text (a card or the template form) into a new card.
bool newCardOf(const QByteArray &text, ContactCard *card, QString *error)
{
    // A vCard is taken with the names it carries: completeName() runs for the template form alone.
    if (isVCardText(text)) {
        *card = ContactCard::fromVCard(text);
        if (card->isNull()) {
            *error = QStringLiteral("the card does not parse");
            return false;
        }
        return true;
    }
    *card = ContactCard();
    // The card was emptied just before, because the editor's callback in newContact() passes the
    // same object on each call; fields read from a rejected text must not stay in it.
    if (!CardTemplate::read(QString::fromUtf8(text), card, error))
        return false;
    completeName(card);
    return true;
}

// Takes the card from exactly one of three places: --from, the field options, or, when neither is
// given, the editor.
int newContact(PeopleTool &tool, const Invocation &call)
{
    // The book is settled before anything is read or typed, so a wrong --book does not cost the
    // user a filled-in template. bookForNewCards() has reported an unknown name itself.
    const AddressBook book = bookForNewCards(call);
    if (!book.isValid())
        return PeopleTool::Failure;
    const QString fields = fieldsOfOptions(call);
    if (call.isSet(Option::from) && !fields.isEmpty())
        return PeopleTool::usageError(QStringLiteral("new takes fields as options or --from FILE, not both"));
    ContactCard card;
    QString error;
    if (call.isSet(Option::from)) {
        const QString path = call.value(Option::from);
        QFile file;
        // "-" reads standard input. Otherwise the comma expression sets the file name first and
        // yields the result of open(), so both ways end in one flag.
        const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(path), file.open(QIODevice::ReadOnly));
        if (!opened)
            return PeopleTool::fail(QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString()));
        if (!newCardOf(file.readAll(), &card, &error))
            return PeopleTool::fail(QStringLiteral("\"%1\": %2").arg(path, error));
    } else if (!fields.isEmpty()) {
        // The user never saw the text built from the options, so section() drops what stands
        // before the first ": " of the error: "a: b: c" becomes "b: c". Bad option values count as
        // a usage error, not as a failed operation.
        if (!CardTemplate::read(fields, &card, &error))
            return PeopleTool::usageError(error.section(QLatin1String(": "), 1));
        completeName(&card);
    } else {
        // Asked only once the other two ways are ruled out, so that new works without a terminal
        // when it gets options or a file.
        if (!TextEditor::isAvailable())
            return PeopleTool::usageError(QStringLiteral("new needs fields (--name, --email...), --from FILE, or a terminal for the editor"));
        // The result reaches the code below through the captured card. As newCardOf() looks at the
        // text first, a vCard pasted over the template is accepted too.
        const auto accept = [&](const QString &text, QString *why) { return newCardOf(text.toUtf8(), &card, why); };
        switch (TextEditor::edit(CardTemplate::write(ContactCard()), QStringLiteral(".yaml"), accept)) {
        case TextEditor::Outcome::Accepted:
            break;
        case TextEditor::Outcome::Unchanged:
            // An untouched template means that no contact exists afterwards, hence Failure; edit()
            // returns Success in the same case, since there the card is as wanted.
            Output::status(QStringLiteral("Nothing entered; no contact made."));
            return PeopleTool::Failure;
        case TextEditor::Outcome::Failed:
            return PeopleTool::Failure;
        }
    }
    return addContacts(tool, card.toVCard(), QStringLiteral("the new card"), book);
}

// Keeps \a card, an edit that could not be written, in a file of the user's alone; its path, empty when that failed too.
QString keepEdit(const QByteArray &card)
{
    // QTemporaryFile replaces the XXXXXX with characters that make the name unique, so an edit
    // kept earlier is not overwritten.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/amicor-people-edit-XXXXXX.vcf"));
    // By default the file would be deleted together with this object at the end of the function,
    // and the path told to the user would lead nowhere.
    file.setAutoRemove(false);
    // A short write or a failed flush, as on a full disk, counts as failure: the user must not be
    // pointed to a cut-off copy.
    if (!file.open() || file.write(card) != card.size() || !file.flush())
        return {};
    return file.fileName();
}

/*
    Writes \a card as the card of \a contact (\a uri) and waits for the outcome; the
    failure for the user, empty once it was written. A CardDAV card's own write only sends
    the change: the server's answer is awaited here, so that a refusal or a conflict is
    told, not taken for success.
*/
QString writeCard(const AbstractContact::Ptr &contact, const QString &uri, const QByteArray &card)
{
    // The URI alone decides the way of writing, and the contact object is not used for a CardDAV
    // card. So \a uri must be the contact's own URI, as contactToEdit() leaves it, not that of its
    // person.
    if (CardDavCommands::isCardDavUri(uri)) {
        const CardDavCommands::Outcome outcome = CardDavCommands::run(CardDavEditJob::changeCard(uri, card), CardDavCommands::accountOf(uri));
        if (outcome.failure.isEmpty())
            return {};
        // After a conflict the user's version is already stored under copyUri, so its URI is told
        // and no file is needed.
        if (!outcome.copyUri.isEmpty())
            return outcome.failure + QStringLiteral(" (%1)").arg(outcome.copyUri);
        // Nothing of the edit is on the server: it must not go with the process.
        const QString kept = outcome.error == CardDavEditJob::Conflict ? QString() : keepEdit(card);
        // After a conflict without a copy URI, or when keepEdit() failed, the failure is told
        // alone, with no path that does not exist.
        return kept.isEmpty() ? outcome.failure : outcome.failure + QStringLiteral("; your version is in \"%1\"").arg(kept);
    }
    // Other sources answer at once with true or false. A contact that is not editable and a write
    // that is refused give the same message.
    auto *editable = dynamic_cast<AbstractEditableContact *>(contact.data());
    if (!editable || !editable->setPropertyValue(AbstractContact::VCardProperty, card))
        return QStringLiteral("its source refused it");
    return {};
}

// The contact that \a argument names, for an edit: a contact, or a person of one contact.
AbstractContact::Ptr contactToEdit(PeopleTool &tool, const QString &argument, QString *uri)
{
    // Expects the model to be loaded, as both callers see to. On each error here the message is
    // given before the null pointer is returned, so the callers add none.
    const PersonAddress::Target target = PersonAddress(tool).resolve(argument);
    if (!target.isValid()) {
        PeopleTool::failUnknown(target.error);
        return {};
    }
    *uri = target.uri;
    if (PersonAddress::isPersonUri(target.uri)) {
        const QModelIndex person = tool.model()->indexForPersonUri(target.uri);
        QStringList contacts;
        // The rows below a person in the model are its contacts; each is turned back into the URI
        // a user can type.
        for (int row = 0; row < tool.model()->rowCount(person); ++row)
            contacts.append(tool.contactUriOf(tool.model()->index(row, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>()));
        // Only a person of exactly one contact says which card is meant. A person merged from 3
        // contacts is refused with its 3 URIs, one a line, and any of them can be given to the
        // next call.
        if (contacts.size() != 1) {
            PeopleTool::fail(QStringLiteral("\"%1\" is a person of %2 contacts; edit takes one of them:\n  %3")
                                 .arg(target.uri).arg(contacts.size()).arg(contacts.join(QLatin1String("\n  "))));
            return {};
        }
        *uri = contacts.constFirst();
    }
    // By now \a uri names a contact even where the argument named a person; the callers need that
    // for writeCard() and for their messages.
    return tool.contactOf(*uri);
}

// The order matters: find the contact, sync its account, take the card, let the user edit, then
// write. Nothing is stored before the last step, so leaving the editor without changes leaves the
// card alone.
int edit(PeopleTool &tool, const Invocation &call)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    QString uri;
    const AbstractContact::Ptr contact = contactToEdit(tool, call.arguments.constFirst(), &uri);
    if (!contact)
        return PeopleTool::Failure;
    if (CardDavCommands::isCardDavUri(uri)) {
        // The server's version is the one to edit: a change made there since the last sync
        // would otherwise meet this edit only as a conflict.
        const QStringList failures = CardDavCommands::sync(CardDavCommands::accountOf(uri));
        // A failed sync is only told, since the card known here can still be edited. If the server
        // has a newer one, the write ends in a conflict, which writeCard() reports.
        for (const QString &failure : failures)
            Output::status(QStringLiteral("amicor-people: %1; editing the card as last synced").arg(failure));
        // The sync may have removed the card. The pointer held here would still be there, so the
        // refreshed list of URIs is asked instead.
        tool.refreshContactUris();
        if (!tool.isContactUri(uri))
            return PeopleTool::fail(QStringLiteral("\"%1\" was deleted on the server").arg(uri));
    }
    auto *editable = dynamic_cast<AbstractEditableContact *>(contact.data());
    // The card is taken after the sync and never changed from here on: it is what the editor shows
    // and what each check of the edited text starts from.
    const ContactCard original = ContactCard::fromContact(contact);
    // Checked before the editor opens, so that nobody types changes that the source has no way to
    // store.
    if (!editable || original.isNull())
        return PeopleTool::fail(QStringLiteral("the source of \"%1\" cannot edit it").arg(uri));
    // Taken before the write, so the messages below use the name from before the edit, even when
    // the edit changes it.
    const QString name = tool.personOfContact(uri).data().toString();

    const bool raw = call.isSet(CommandOption::vcard);
    QByteArray written;
    // Each call starts from a fresh copy of the original, so nothing of a rejected text slips into
    // the next one. The outcome is left in written, where empty means that no field changed.
    const auto accept = [&](const QString &text, QString *error) {
        ContactCard card = original;
        if (raw) {
            card = ContactCard::fromVCard(text.toUtf8());
            if (card.isNull()) {
                *error = QStringLiteral("the card does not parse (it needs BEGIN:VCARD, its properties and END:VCARD)");
                return false;
            }
            // The vCard text is passed on as typed. Parsing it was only a check, and writing the
            // parsed card instead could alter the user's formatting.
            written = text.toUtf8();
            return true;
        }
        if (!CardTemplate::read(text, &card, error))
            return false;
        // Properties that the template does not show are kept, because the text is read into a
        // copy of the whole card and not into an empty one.
        written = card.isModified() ? card.toVCard() : QByteArray();
        return true;
    };
    const QString shown = raw ? QString::fromUtf8(original.toVCard()) : CardTemplate::write(original);
    if (!TextEditor::isAvailable())
        return PeopleTool::usageError(QStringLiteral("edit needs a terminal, or an editor in $VISUAL or $EDITOR"));
    switch (TextEditor::edit(shown, raw ? QStringLiteral(".vcf") : QStringLiteral(".yaml"), accept)) {
    case TextEditor::Outcome::Accepted:
        break;
    case TextEditor::Outcome::Unchanged:
        Output::status(QStringLiteral("No changes; the card of \"%1\" stays as it was.").arg(name));
        return PeopleTool::Success;
    case TextEditor::Outcome::Failed:
        return PeopleTool::Failure;
    }
    // The text was changed but the fields read from it were not, so the source is not bothered and
    // the result is the same as for an untouched text.
    if (written.isEmpty()) {
        Output::status(QStringLiteral("No changes; the card of \"%1\" stays as it was.").arg(name));
        return PeopleTool::Success;
    }
    if (const QString failure = writeCard(contact, uri, written); !failure.isEmpty())
        return PeopleTool::fail(QStringLiteral("the card of \"%1\" (%2) was not written: %3").arg(name, uri, failure));
    tool.out().beginList(QStringLiteral("edited"), {QStringLiteral("EDITED")});
    tool.out().record([&] { return QJsonValue(uri); }, [&] { return QStringList{uri}; });
    tool.out().summary(QStringLiteral("Saved the card of \"%1\".").arg(name));
    return PeopleTool::Success;
}

// Adds \a address to the card of the contact \a argument names.
int addEmailTo(PeopleTool &tool, const QString &argument, const QString &address)
{
    // Relies on addEmail() for two things: the model is loaded, and the address was not found with
    // a person yet. No sync comes first here, unlike in edit(), so a newer card on the server
    // shows up as a conflict in writeCard().
    QString uri;
    const AbstractContact::Ptr contact = contactToEdit(tool, argument, &uri);
    if (!contact)
        return PeopleTool::Failure;
    auto *editable = dynamic_cast<AbstractEditableContact *>(contact.data());
    ContactCard card = ContactCard::fromContact(contact);
    if (!editable || card.isNull())
        return PeopleTool::fail(QStringLiteral("the source of \"%1\" cannot edit it").arg(uri));
    // setEmails() takes the whole list, so the present addresses are read first and set again with
    // the new one at the end. The empty second part gives the new address no types.
    QList<ContactCardValue> emails = card.emails();
    emails.append({address, {}});
    card.setEmails(emails);
    if (const QString failure = writeCard(contact, uri, card.toVCard()); !failure.isEmpty())
        return PeopleTool::fail(QStringLiteral("the card %1 was not written: %2").arg(uri, failure));
    tool.out().beginList(QStringLiteral("edited"), {QStringLiteral("EDITED")});
    tool.out().record([&] { return QJsonValue(uri); }, [&] { return QStringList{uri}; });
    tool.out().summary(QStringLiteral("Added %1 to the card of \"%2\".").arg(address, tool.personOfContact(uri).data().toString()));
    return PeopleTool::Success;
}

// The name a user types on the terminal; empty for a new contact.
QString askForPerson(const MailSender &sender)
{
    // The question goes to standard error to keep standard output for results. The name comes from
    // a mail's header and is escaped, as it could hold control characters that the terminal would
    // act on.
    std::fprintf(stderr, "%s ", qPrintable(Output::escaped(
        QStringLiteral("Add %1 to an existing person? Type a name, or press Enter for a new contact \"%2\":").arg(sender.address, sender.name))));
    // The prompt ends without a newline, so it is flushed to be visible before the program waits.
    std::fflush(stderr);
    char answer[256] = {};
    // End of input counts like a bare Enter: the address goes to a new contact.
    if (!std::fgets(answer, sizeof answer, stdin))
        return QString();
    return QString::fromLocal8Bit(answer).trimmed();
}

// Reads the sender, stops if somebody has the address already, and then adds it to a person named
// by --to or by the answer, or else to a new contact.
int addEmail(PeopleTool &tool, const Invocation &call)
{
    const AddressBook book = bookForNewCards(call);
    if (!book.isValid())
        return PeopleTool::Failure;
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return PeopleTool::fail(QStringLiteral("cannot read the mail from standard input"));
    // The header is all that is needed; a large attachment is not read.
    QByteArray header;
    // A header ends at its first blank line, and trimmed() finds it with "\r\n" endings too. The
    // limit of 1 MiB stops input that has no such line; as it is tested before each read, the last
    // line may go beyond it.
    while (!input.atEnd() && header.size() < 1024 * 1024) {
        const QByteArray line = input.readLine();
        if (line.trimmed().isEmpty())
            break;
        header += line;
    }
    MailSender sender = MailSender::of(header);
    if (sender.address.isEmpty())
        return PeopleTool::fail(QStringLiteral("the mail on standard input has no From address"));
    // Without a display name the part before the "@" serves: "ann.lee" has no space, so
    // completeName() makes it the given name as a whole.
    if (sender.name.isEmpty())
        sender.name = sender.address.section(u'@', 0, 0);
    if (!tool.loadModel(true))
        return PeopleTool::Failure;
    // Addresses are compared in lower case, so "Ann@" and "ann@" at the same host are one address.
    // personsMatching() only supplies candidates; equality is decided here.
    const QString wanted = sender.address.toLower();
    for (const QModelIndex &person : tool.personsMatching({sender.address})) {
        for (const QString &known : uniqueList(tool.model()->contactCustomProperty(person, AbstractContact::AllEmailsProperty))) {
            if (known.toLower() == wanted) {
                // This holds even when --to names somebody else: a known address is not added a
                // second time. It is a success, so a mail piped in twice does no harm.
                Output::status(QStringLiteral("%1 is already an address of \"%2\"; nothing changed.").arg(sender.address, person.data().toString()));
                return PeopleTool::Success;
            }
        }
    }
    // Reading the mail took standard input: the question reads the terminal itself.
    QString target = call.value(CommandOption::to);
    // The question is asked only if standard error is a terminal, where it would be seen, and if
    // /dev/tty can take the place of the used-up standard input. Otherwise target stays empty and
    // a new contact is made, so scripts do not hang.
    if (target.isEmpty() && isatty(STDERR_FILENO) && std::freopen("/dev/tty", "r", stdin))
        target = askForPerson(sender);
    if (!target.isEmpty())
        return addEmailTo(tool, target, sender.address);
    ContactCard card;
    card.setFormattedName(sender.name);
    completeName(&card);
    card.setEmails({{sender.address, {}}});
    return addContacts(tool, card.toVCard(), QStringLiteral("the mail's sender"), book);
}
} // namespace

// Keep the tables inside the function: CardDavCommands::book is a QString defined in another file,
// and the order in which globals of different files are initialized is not fixed.
CommandFamily cardCommands()
{
    CommandFamily family;
    family.options = {
        {Option::name, QStringLiteral("With new: the name."), QStringLiteral("name")},
        {Option::email, QStringLiteral("With new: an e-mail address (repeatable; \"address [work]\" gives types)."), QStringLiteral("address")},
        {Option::phone, QStringLiteral("With new: a phone number (repeatable; \"number [cell]\" gives types)."), QStringLiteral("number")},
        {Option::address, QStringLiteral("With new: a postal address, \"street | city | region | postal code | country [home]\" (repeatable)."), QStringLiteral("address")},
        {Option::organization, QStringLiteral("With new: the organization."), QStringLiteral("name")},
        {Option::birthday, QStringLiteral("With new: the birthday, 1990-03-14 or --03-14."), QStringLiteral("date")},
        {Option::note, QStringLiteral("With new: a note."), QStringLiteral("text")},
        {Option::from, QStringLiteral("With new: read the card from <file> (a vCard, or the editor's template form; '-': standard input)."), QStringLiteral("file")},
        {CommandOption::to, QStringLiteral("With add-email: add the address to the card of <target>, a person, instead of a new contact; with copy and move: the address book."),
         QStringLiteral("target")},
    };
    // The two numbers are the least and the most arguments. edit() takes arguments.constFirst()
    // without a check, so its minimum must stay 1.
    family.commands = {
        {QStringLiteral("new"), QString(), QStringLiteral("a new contact: from options, --from FILE, or a template in $EDITOR"), 0, 0,
         {Option::name, Option::email, Option::phone, Option::address, Option::organization, Option::birthday, Option::note, Option::from,
          CardDavCommands::book}, newContact},
        {QStringLiteral("edit"), QStringLiteral("CONTACT"), QStringLiteral("edit a contact's card in $EDITOR (--vcard: as vCard text)"), 1, 1, {CommandOption::vcard}, edit},
        {QStringLiteral("add-email"), QString(), QStringLiteral("the sender of the mail on standard input: a new contact, or --to PERSON"), 0, 0,
         {CommandOption::to, CardDavCommands::book}, addEmail},
    };
    return family;
}
