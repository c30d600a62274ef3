// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cardtemplate.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <optional>

using namespace Amicor;

namespace
{
// The one-line text fields, in the order the form shows them.
struct TextField {
    // The label has three uses: write() prints it, FormReader matches it without regard to case,
    // and Parsed::texts is keyed by it. The member pointers let one loop read or set any of these
    // fields on a card.
    QLatin1String label;
    QString (ContactCard::*get)() const;
    void (ContactCard::*set)(const QString &);
};
// read() takes the first three entries by index as the names a card needs one of, so a new field
// belongs after them.
const TextField s_textFields[] = {
    {QLatin1String("Name"), &ContactCard::formattedName, &ContactCard::setFormattedName},
    {QLatin1String("Given name"), &ContactCard::givenName, &ContactCard::setGivenName},
    {QLatin1String("Family name"), &ContactCard::familyName, &ContactCard::setFamilyName},
    {QLatin1String("Nickname"), &ContactCard::nickName, &ContactCard::setNickName},
    {QLatin1String("Organization"), &ContactCard::organization, &ContactCard::setOrganization},
    {QLatin1String("Title"), &ContactCard::title, &ContactCard::setTitle},
};
const QLatin1String s_birthday("Birthday");
const QLatin1String s_emails("Emails");
const QLatin1String s_phones("Phones");
const QLatin1String s_addresses("Addresses");
const QLatin1String s_note("Note");
// Besides indenting list items, this marks the lines of a note block: the reader cuts exactly this
// many characters from them, so a deeper indent stays part of the note.
const QLatin1String s_indent("  ");

// The inverse of splitTypes(). A text "12 [b]" without types is written "12 [b] []"; the reader
// takes the last bracket as the empty list and gives "12 [b]" back.
QString withTypes(const QString &text, const QStringList &types)
{
    // A text that ends as a list of types would be read as one: "[]" says it has none.
    if (types.isEmpty())
        return text.endsWith(u']') && text.contains(QLatin1String(" [")) ? text + QLatin1String(" []") : text;
    return text + QLatin1String(" [") + types.join(QLatin1String(", ")) + u']';
}

// An address as the form writes it; the post office box and extended address are not shown.
QString addressText(const ContactCardAddress &address)
{
    // Empty parts keep their place between the bars, because the reader tells the parts apart by
    // position alone.
    const QStringList parts{address.street, address.locality, address.region, address.postalCode, address.country};
    return parts.join(QLatin1String(" | "));
}

// Takes its argument by value, so the caller's address keeps both parts. The result can be
// compared with an address that addItem() built, where these two parts are left empty.
ContactCardAddress shownPart(ContactCardAddress address)
{
    address.postOfficeBox.clear();
    address.extended.clear();
    return address;
}

// Empty for a card without a birthday, which makes write() show the bare label. 14 March without a
// year becomes "--03-14", the form parseBirthday() takes back.
QString birthdayText(const ContactCard &card)
{
    const QDate date = card.birthday();
    if (!date.isValid())
        return QString();
    return card.birthdayHasYear() ? date.toString(Qt::ISODate) : date.toString(QStringLiteral("--MM-dd"));
}

// "value [type, type]": the value and its types, in lower case.
ContactCardValue splitTypes(const QString &item)
{
    // The last " [" counts, so brackets earlier in the value stay text. Without a closing bracket
    // at the very end the whole item is the value and has no types.
    const qsizetype open = item.lastIndexOf(QLatin1String(" ["));
    if (!item.endsWith(u']') || open < 0)
        return {item, {}};
    QStringList types = item.mid(open + 2, item.size() - open - 3).split(u',', Qt::SkipEmptyParts);
    for (QString &type : types)
        type = type.trimmed().toLower();
    // Skipping empty parts in the split misses those made of blanks: "[work, ]" leaves a second
    // part that is empty once trimmed.
    types.removeAll(QString());
    return {item.left(open).trimmed(), types};
}

// The date of a "Birthday:" line; an invalid date for an empty one, nothing for a malformed one.
std::optional<std::pair<QDate, bool>> parseBirthday(const QString &text)
{
    // An invalid date inside a filled optional means "remove the birthday", while nullopt means
    // the text is wrong. The flag carries no meaning here; read() ignores it when it compares an
    // invalid date.
    if (text.isEmpty())
        return std::make_pair(QDate(), true);
    if (text.startsWith(QLatin1String("--"))) {
        const QDate date = QDate::fromString(QLatin1String("2000") + text.mid(1), Qt::ISODate);
        if (date.isValid())
            return std::make_pair(date, false);
        return std::nullopt;
    }
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid())
        return std::make_pair(date, true);
    return std::nullopt;
}
// What the text says, before it is applied to a card.
struct Parsed {
    // Keyed by the field's label, not by the spelling in the text. A field with no line has no
    // entry, which read() treats differently from an empty value.
    QHash<QString, QString> texts;
    std::optional<std::pair<QDate, bool>> birthday; // the date, and whether it has a year
    // For this and the optionals below, unset means the text has no such field and the card keeps
    // its own. An empty list, from "Emails:" with nothing under it, removes the card's entries.
    std::optional<QList<ContactCardValue>> emails;
    std::optional<QList<ContactCardValue>> phones;
    std::optional<QList<ContactCardAddress>> addresses;
    std::optional<QString> note;
};

// Reads one form, line by line, into a Parsed. The fields seen and the open list live in members
// that read() doesn't reset, so each text needs a new reader.
class FormReader
{
public:
    // Stops at the first line that doesn't parse. By then parsed may be partly filled, so the
    // caller has to drop it when this returns false.
    bool read(const QString &text, Parsed *parsed, QString *error)
    {
        m_parsed = parsed;
        // A form is lines of text: carriage returns (an editor's line ends) carry nothing.
        const QStringList lines = QString(text).remove(u'\r').split(u'\n');
        QStringList noteLines;
        bool inNote = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Counted from 1 as editors do, with comments and blank lines included, so the number
            // in an error message matches the user's view.
            m_line = int(i + 1);
            const QString &line = lines.at(i);
            if (inNote) {
                // Tested before comments, items and fields: inside a note block an indented "# x"
                // or "Name: x" is text of the note. Blank lines belong to the block too, even
                // without the indent.
                if (line.startsWith(s_indent) || line.trimmed().isEmpty()) {
                    noteLines.append(line.mid(s_indent.size()));
                    continue;
                }
                // The first line that is neither indented nor blank ends the block, and is then
                // read below as an ordinary line.
                inNote = false;
            }
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
                continue;
            // Items are recognized before a colon is looked for, so a value that contains one
            // isn't taken for a field. The dash needs a blank after it or must stand alone.
            if (trimmed == u'-' || trimmed.startsWith(QLatin1String("- "))) {
                if (!addItem(trimmed.mid(1).trimmed()))
                    return failed(error);
                continue;
            }
            // The first colon separates; later ones belong to the value.
            const qsizetype colon = line.indexOf(u':');
            if (colon < 0) {
                m_error = QStringLiteral("expected \"Field: value\", found \"%1\"").arg(trimmed);
                return failed(error);
            }
            const QString key = line.left(colon).trimmed();
            const QString value = line.mid(colon + 1).trimmed();
            // Any field line closes the open list, and addField() opens a new one where the field
            // is a list. An item below "Name:" is therefore refused instead of joining an earlier
            // list.
            m_list.clear();
            // Compared in lower case, so "name" after "Name" counts as given twice.
            if (!m_seen.contains(key.toLower()))
                m_seen.insert(key.toLower());
            else {
                m_error = QStringLiteral("\"%1\" is given twice").arg(key);
                return failed(error);
            }
            // The note is handled here and not in addField(), because a block changes how the loop
            // reads the lines that follow.
            if (key.compare(s_note, Qt::CaseInsensitive) == 0) {
                inNote = value == u'|';
                // A block starts as an empty note; its lines replace that after the loop. If none
                // follow, the empty note stands and removes the card's.
                m_parsed->note = inNote ? QString() : value;
                continue;
            }
            if (!addField(key, value))
                return failed(error);
        }
        // The block may have run to the end of the text, or ended earlier and left its lines
        // behind. A one-line note meets neither condition and keeps the value set in the loop.
        if (inNote || !noteLines.isEmpty()) {
            // The blank lines that end the block are the form's; a line of blanks is the note's.
            while (!noteLines.isEmpty() && noteLines.constLast().isEmpty())
                noteLines.removeLast();
            m_parsed->note = noteLines.join(u'\n');
        }
        return true;
    }

private:
    bool failed(QString *error) const
    {
        *error = QStringLiteral("line %1: %2").arg(m_line).arg(m_error);
        return false;
    }

    // Stores the value of a field other than the note. On false m_error says why, and read() adds
    // the line number.
    bool addField(const QString &key, const QString &value)
    {
        for (const TextField &field : s_textFields) {
            if (key.compare(field.label, Qt::CaseInsensitive) == 0) {
                m_parsed->texts.insert(field.label, value);
                return true;
            }
        }
        if (key.compare(s_birthday, Qt::CaseInsensitive) == 0) {
            m_parsed->birthday = parseBirthday(value);
            if (!m_parsed->birthday)
                m_error = QStringLiteral("\"%1\" is no date: a birthday is 1990-03-14, or --03-14 without the year").arg(value);
            return m_parsed->birthday.has_value();
        }
        for (const QLatin1String list : {s_emails, s_phones, s_addresses}) {
            if (key.compare(list, Qt::CaseInsensitive) != 0)
                continue;
            // Stays set after the return, so that the "- " lines that follow reach this list
            // through addItem().
            m_list = list;
            if (list == s_emails)
                m_parsed->emails.emplace();
            else if (list == s_phones)
                m_parsed->phones.emplace();
            else
                m_parsed->addresses.emplace();
            // One value may stand on the field's own line.
            return value.isEmpty() || addItem(value);
        }
        QStringList known;
        for (const TextField &field : s_textFields)
            known.append(field.label);
        known << s_birthday << s_emails << s_phones << s_addresses << s_note;
        m_error = QStringLiteral("unknown field \"%1\" (the fields are %2)").arg(key, known.join(QLatin1String(", ")));
        return false;
    }

    // Checks one list entry and appends it to the list m_list names. That list's optional has been
    // filled by addField(), which makes the -> accesses below valid.
    bool addItem(const QString &item)
    {
        if (m_list.isEmpty()) {
            m_error = QStringLiteral("\"- %1\" belongs under Emails, Phones or Addresses").arg(item);
            return false;
        }
        // A lone "-" under a list adds nothing and is no error; outside a list it has been refused
        // above.
        if (item.isEmpty())
            return true;
        const ContactCardValue value = splitTypes(item);
        // Types are the card's tokens ("work", "x-school"): words of letters, digits and '-'.
        for (const QString &type : value.types) {
            // isLetterOrNumber() also accepts letters such as "é"; the limit of 0x80 keeps the
            // types to ASCII.
            const auto tokenCharacter = [](QChar c) { return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'-'; };
            if (!std::all_of(type.cbegin(), type.cend(), tokenCharacter)) {
                m_error = QStringLiteral("\"%1\" is no type: a type is a word of letters, digits and '-'").arg(type);
                return false;
            }
        }
        if (m_list == s_emails) {
            // A rough check that also catches broken brackets: "a@b [work" has no closing one, so
            // it stays a single text with a blank in it and is refused.
            if (!value.text.contains(u'@') || value.text.contains(u' ')) {
                m_error = QStringLiteral("\"%1\" is no e-mail address").arg(value.text);
                return false;
            }
            m_parsed->emails->append(value);
        } else if (m_list == s_phones) {
            // One digit is enough, so separators, a leading "+" and letters may stand beside it.
            if (!std::any_of(value.text.cbegin(), value.text.cend(), [](QChar c) { return c.isDigit(); })) {
                m_error = QStringLiteral("\"%1\" is no phone number").arg(value.text);
                return false;
            }
            m_parsed->phones->append(value);
        } else {
            QStringList parts = value.text.split(u'|');
            if (parts.size() > 5) {
                m_error = QStringLiteral("an address has five parts: street | city | region | postal code | country");
                return false;
            }
            for (QString &part : parts)
                part = part.trimmed();
            // Missing parts at the end count as empty: "Main St 1 | Berlin" gives street and city,
            // and the fixed indexes below stay in range.
            while (parts.size() < 5)
                parts.append(QString());
            ContactCardAddress address;
            address.street = parts.at(0);
            address.locality = parts.at(1);
            address.region = parts.at(2);
            address.postalCode = parts.at(3);
            address.country = parts.at(4);
            address.types = value.types;
            m_parsed->addresses->append(address);
        }
        return true;
    }

    // Not owned: it points to the caller's Parsed for the length of read().
    Parsed *m_parsed = nullptr;
    QSet<QString> m_seen;
    // The label of the list that items go to; empty when no list is open.
    QString m_list;
    QString m_error;
    int m_line = 0;
};

} // namespace

namespace CardTemplate
{
// What is written here has to follow the rules FormReader reads by, since an unedited form must
// compare equal to the card for its fields to be left alone.
QString write(const ContactCard &card)
{
    QString text = QStringLiteral(
        "# Edit the card, save it and quit the editor: amicor-people writes it back.\n"
        "# An empty field is removed. A list takes one \"- value\" line each, types in brackets\n"
        "# (work, home, cell, voice, fax, pref); an address is street | city | region | postal code | country.\n"
        "# A birthday is 1990-03-14, or --03-14 without the year.\n");
    // "Field:" alone when empty: a trailing blank would be read as nothing anyway.
    const auto field = [&text](QLatin1String label, const QString &value) {
        text += label + u':' + (value.isEmpty() ? QString() : u' ' + value) + u'\n';
    };
    for (const TextField &textField : s_textFields)
        field(textField.label, (card.*textField.get)());
    field(s_birthday, birthdayText(card));
    // The label is written even when the card has no e-mail, which shows the user where to add
    // one. Left so, it reads back as an empty list, equal to the card's.
    field(s_emails, QString());
    for (const ContactCardValue &email : card.emails())
        text += s_indent + QLatin1String("- ") + withTypes(email.text, email.types) + u'\n';
    field(s_phones, QString());
    for (const ContactCardValue &number : card.phoneNumbers())
        text += s_indent + QLatin1String("- ") + withTypes(number.text, number.types) + u'\n';
    field(s_addresses, QString());
    for (const ContactCardAddress &address : card.addresses())
        text += s_indent + QLatin1String("- ") + withTypes(addressText(address), address.types) + u'\n';
    const QString note = card.note();
    // As a block wherever one line would not read back as the same text.
    if (note.contains(u'\n') || note != note.trimmed() || note == u'|') {
        text += s_note + QLatin1String(": |\n");
        // Empty lines get the indent as well, and a note line that starts with "#" or looks like a
        // field stays inside the block because of it.
        for (const QString &line : note.split(u'\n'))
            text += s_indent + line + u'\n';
    } else {
        field(s_note, note);
    }
    // Carriage returns carry nothing in a form of lines.
    return text.remove(u'\r');
}

// Works in three steps: parse the whole text, check the result against the card, then edit a copy.
// The caller's card is assigned at the end, so a failure in any step leaves it untouched.
bool read(const QString &text, ContactCard *card, QString *error)
{
    Parsed parsed;
    if (!FormReader().read(text, &parsed, error))
        return false;
    const std::optional<std::pair<QDate, bool>> &birthday = parsed.birthday;
    // The value the card would have afterwards: the text's where the field has a line, even an
    // empty one, otherwise the card's own. Deleting the "Name:" line thus doesn't count as
    // removing the name.
    const auto given = [&](const TextField &field) { return parsed.texts.value(field.label, (card->*field.get)()); };
    if (given(s_textFields[0]).isEmpty() && given(s_textFields[1]).isEmpty() && given(s_textFields[2]).isEmpty()) {
        *error = QStringLiteral("the card needs a name (Name, Given name or Family name)");
        return false;
    }

    // Only what differs is set: a field left alone keeps its lines as they are.
    ContactCard edited = *card;
    for (const TextField &field : s_textFields) {
        const auto value = parsed.texts.constFind(field.label);
        if (value != parsed.texts.cend() && *value != (edited.*field.get)())
            (edited.*field.set)(*value);
    }
    // Comes after the text fields so that it uses the new names: "Ana" and "Müller" give "Ana
    // Müller". Trimming drops the blank when one of the two is missing.
    if (edited.formattedName().isEmpty())
        edited.setFormattedName(QStringList{edited.givenName(), edited.familyName()}.join(u' ').trimmed());
    // The year flag counts only for a valid date. An empty line always parses with the flag true,
    // which would otherwise look like a change on a card that has no birthday.
    if (birthday && (birthday->first != edited.birthday() || (birthday->first.isValid() && birthday->second != edited.birthdayHasYear())))
        edited.setBirthday(birthday->first, birthday->second);
    // A list is replaced as a whole once anything in it differs; a list whose label is missing
    // from the text is skipped.
    if (parsed.emails && *parsed.emails != edited.emails())
        edited.setEmails(*parsed.emails);
    if (parsed.phones && *parsed.phones != edited.phoneNumbers())
        edited.setPhoneNumbers(*parsed.phones);
    if (parsed.addresses) {
        // An address shown unchanged keeps the parts the form doesn't show.
        const QList<ContactCardAddress> before = edited.addresses();
        QList<ContactCardAddress> after = *parsed.addresses;
        // The sizes are compared because the loop sees just the addresses still in the text: with
        // the last one deleted, the rest would all match.
        bool changed = after.size() != before.size();
        for (qsizetype i = 0; i < after.size(); ++i) {
            // Addresses are matched by position. With a post office box on the card and its line
            // unedited, the shown parts are equal and the card's full address goes back into the
            // list.
            if (i < before.size() && shownPart(before.at(i)) == after.at(i))
                after[i] = before.at(i);
            else
                changed = true;
        }
        if (changed)
            edited.setAddresses(after);
    }
    if (parsed.note && *parsed.note != edited.note())
        edited.setNote(*parsed.note);
    *card = edited;
    return true;
}
} // namespace CardTemplate
