// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactcard.h"

#include <addressee.h>
#include <vcardconverter.h>

#include <QtCore/QBuffer>
#include <QtCore/QSharedData>
#include <QtCore/QUuid>

#include <algorithm>

namespace Amicor
{
namespace
{
// The properties an editor rewrites; every other line of the card is kept as it was.
enum class Field { FormattedName, Name, NickName, Emails, Phones, Addresses, Organization, Title, Note, Birthday, Photo };

// The names are upper case and carry no group, the same form splitLines() gives RawLine::name.
// toVCard() compares the two byte for byte, so a lower-case name here would never find the lines
// it has to replace.
const char *propertyOf(Field field)
{
    switch (field) {
    case Field::FormattedName:
        return "FN";
    case Field::Name:
        return "N";
    case Field::NickName:
        return "NICKNAME";
    case Field::Emails:
        return "EMAIL";
    case Field::Phones:
        return "TEL";
    case Field::Addresses:
        return "ADR";
    case Field::Organization:
        return "ORG";
    case Field::Title:
        return "TITLE";
    case Field::Note:
        return "NOTE";
    case Field::Birthday:
        return "BDAY";
    case Field::Photo:
        return "PHOTO";
    }
    return "";
}

// One logical line of the card: its bytes as written (folds and line ends included),
// and the property name, upper case and without its group.
struct RawLine {
    // Kept exactly as read: an untouched line goes back out of toVCard() without being folded or
    // encoded again.
    QByteArray bytes;
    QByteArray name;
    // What stands between the first ";" and the first ":", not split any further; empty when the
    // name is followed directly by the colon.
    QByteArray parameters;
};

// Joining the bytes of all returned lines gives the input back unchanged, and toVCard() relies on
// that. For example, "item1.TEL;type=work:12" becomes a line with the name "TEL" and the
// parameters "type=work", whose bytes still hold the group "item1.".
QList<RawLine> splitLines(const QByteArray &card)
{
    QList<RawLine> lines;
    qsizetype pos = 0;
    bool quotedPrintableOpen = false;
    while (pos < card.size()) {
        qsizetype end = card.indexOf('\n', pos);
        // The end lies behind the line feed, so the line end belongs to the line; a last line
        // without one runs to the end of the card.
        end = end < 0 ? card.size() : end + 1;
        const QByteArray physical = card.mid(pos, end - pos);
        pos = end;
        // The first line can't continue anything, hence the check for an empty list, which also
        // keeps lines.last() valid.
        const bool continuation = !lines.isEmpty() && (quotedPrintableOpen || physical.startsWith(' ') || physical.startsWith('\t'));
        if (continuation) {
            lines.last().bytes += physical;
        } else {
            RawLine line;
            line.bytes = physical;
            const QByteArray trimmed = physical.trimmed();
            qsizetype nameEnd = 0;
            while (nameEnd < trimmed.size() && trimmed.at(nameEnd) != ':' && trimmed.at(nameEnd) != ';')
                ++nameEnd;
            QByteArray name = trimmed.left(nameEnd).toUpper();
            // A group prefix ends at the dot: "ITEM1.EMAIL" gives "EMAIL", so grouped lines are
            // found and replaced like plain ones.
            const qsizetype dot = name.lastIndexOf('.');
            line.name = dot >= 0 ? name.mid(dot + 1) : name;
            const qsizetype colon = trimmed.indexOf(':');
            line.parameters = nameEnd < trimmed.size() && trimmed.at(nameEnd) == ';' ? trimmed.mid(nameEnd + 1, colon - nameEnd - 1) : QByteArray();
            lines.append(line);
        }
        // A quoted-printable value that ends in "=" goes on in the next line, whatever it starts with.
        const RawLine &current = lines.last();
        const QByteArray content = physical.trimmed();
        // The encoding has to be checked as well as the ending, because base64 data may also end
        // in "=" without going on in the next line. Upper-casing the parameters matches both
        // "ENCODING=quoted-printable" and the bare "QUOTED-PRINTABLE".
        quotedPrintableOpen = current.parameters.toUpper().contains("QUOTED-PRINTABLE") && content.endsWith('=');
    }
    return lines;
}

// The TYPE values of a line's parameters, lower case: "TYPE=work,pref", 2.1's bare "WORK" and 4.0's "PREF=1".
QStringList typesOf(const QByteArray &parameters)
{
    // Example: "PREF=1;TYPE=Home,INTERNET" collects "pref", "home" and "internet", and comes out
    // as "home", "pref". Parameters with any other key, such as CHARSET=UTF-8, add nothing.
    QStringList types;
    for (const QByteArray &parameter : parameters.split(';')) {
        const qsizetype equals = parameter.indexOf('=');
        const QByteArray key = (equals < 0 ? parameter : parameter.left(equals)).trimmed().toUpper();
        if (equals < 0) {
            if (!key.isEmpty())
                types.append(QString::fromUtf8(key).toLower());
        } else if (key == "TYPE") {
            // Quotes are removed after the split at the commas, so TYPE="work,voice" also gives
            // two types.
            for (const QByteArray &value : parameter.mid(equals + 1).split(','))
                types.append(QString::fromUtf8(value).remove(QLatin1Char('"')).trimmed().toLower());
        } else if (key == "PREF") {
            types.append(QStringLiteral("pref"));
        }
    }
    types.removeAll(QString());
    // Dropped so that callers see only the types that tell values apart; line() therefore doesn't
    // write it back when the field is rewritten.
    types.removeAll(QStringLiteral("internet"));
    types.removeDuplicates();
    // "pref" last, however the version marks it.
    if (types.removeAll(QStringLiteral("pref")) > 0)
        types.append(QStringLiteral("pref"));
    return types;
}

// A vCard text value's escapes undone.
QString unescaped(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as text.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        // The escaped character is consumed here, so the second of two backslashes can't start
        // another escape. Apart from "n" and "N", which give a line feed, it stands for itself.
        const QChar next = value.at(++i);
        text += next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char('\n')) : next;
    }
    return text;
}

// The parts of a structured value, split at the semicolons that aren't escaped.
QStringList components(const QString &value)
{
    // The split comes before the unescaping; the other way round an escaped semicolon would look
    // like a separator. Example: "a\;b;c" gives "a;b" and "c". There is always one part more than
    // separators, so an empty value gives one empty part.
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\')) {
            // Steps over the escaped character, so that neither "\;" nor the second backslash of
            // "\\" is looked at again.
            ++i;
        } else if (value.at(i) == QLatin1Char(';')) {
            parts.append(unescaped(QStringView(value).mid(start, i - start)));
            start = i + 1;
        }
    }
    parts.append(unescaped(QStringView(value).mid(start)));
    return parts;
}

// The counterpart of unescaped() for one component; the separators of a structured value must be
// added after it, or they would be escaped too. With escapeCommas "a,b;c" becomes "a\,b\;c",
// without it "a,b\;c".
QString escaped(const QString &text, bool escapeCommas)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';') || (escapeCommas && c == QLatin1Char(',')))
            result += QLatin1Char('\\');
        // Carriage returns are dropped, so a "\r\n" in the text becomes a single escaped line feed
        // and no raw line end can break the property's line.
        if (c == QLatin1Char('\n'))
            result += QLatin1String("\\n");
        else if (c != QLatin1Char('\r'))
            result += c;
    }
    return result;
}

// "1950-01-01", "19500101", "--0101", "--01-01", with or without a time.
QDate parseDate(const QString &value, bool *hasYear)
{
    // Three steps bring all accepted forms to eight digits: the time is cut off, a missing year is
    // filled in and the dashes are removed. "--01-31" becomes "200001-31" and then "20000131".
    // Anything of another length gives an invalid date. The pointer hasYear is written in every
    // case and must not be null.
    QString text = value.trimmed();
    const qsizetype time = text.indexOf(QLatin1Char('T'));
    if (time >= 0)
        text.truncate(time);
    *hasYear = !text.startsWith(QLatin1String("--"));
    // The year 2000 is only a placeholder, told apart by hasYear. It is a leap year, so "--0229"
    // stays a valid date.
    if (!*hasYear)
        text = QStringLiteral("2000") + text.mid(2);
    text.remove(QLatin1Char('-'));
    return text.size() == 8 ? QDate::fromString(text, QStringLiteral("yyyyMMdd")) : QDate();
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}
} // namespace

// The parsed values of a card next to its original bytes. read() fills both, the setters change
// the values and note the property in modified, and toVCard() rewrites just the noted properties
// within the original text. A setter that skipped touch() would change what the getters return but
// not what is written.
class ContactCardPrivate : public QSharedData
{
public:
    QByteArray text; // the card as it was read; empty for a new card
    // Set when read() found no card; toVCard() then gives nothing, whatever was set since.
    bool null = false;
    // Decides how line(), folded() and linesOf() write. The default has to agree with the VERSION
    // line that toVCard() puts into a new card.
    QString version = QStringLiteral("3.0");
    QString uid;
    QString formattedName;
    QString givenName;
    QString familyName;
    QString additionalName;
    QString prefix;
    QString suffix;
    QString nickName;
    QList<ContactCardValue> emails;
    QList<ContactCardValue> phones;
    QList<ContactCardAddress> addresses;
    QString organization;
    QStringList organizationalUnits;
    QString title;
    QString note;
    QDate birthday;
    // When false, the year in birthday is a placeholder and is left out when BDAY is written.
    bool birthdayHasYear = true;
    QByteArray photoData;
    QString photoType;
    QUrl photoUrl;
    // Properties rather than single members, each at most once, in the order of their first
    // change.
    QList<Field> modified;

    void touch(Field field)
    {
        if (!modified.contains(field))
            modified.append(field);
    }
    void read(const QByteArray &card);
    QByteArray line(const QByteArray &name, const QStringList &types, const QString &value) const;
    QByteArray linesOf(Field field) const;
    QByteArray folded(const QByteArray &line) const;
};

// Values come from the converter's entry, while the version and the types of emails and phones
// come from the raw lines. Values are assigned or appended without clearing first, so this expects
// a freshly made object. Nothing here calls touch(): a card just read counts as unmodified.
void ContactCardPrivate::read(const QByteArray &card)
{
    const QList<VxContacts::VCardConverter::Card> cards = VxContacts::VCardConverter().parseCards(card);
    if (cards.isEmpty()) {
        null = true;
        return;
    }
    const VxContacts::VCardConverter::Card &first = cards.constFirst();
    // Only the first card is kept; bytes before and after it are not part of what toVCard()
    // returns.
    text = card.mid(first.begin, first.end - first.begin);
    const VxContacts::Addressee &entry = first.entry;
    uid = entry.uid();
    formattedName = entry.formattedName();
    givenName = entry.givenName();
    familyName = entry.familyName();
    additionalName = entry.additionalName();
    prefix = entry.prefix();
    suffix = entry.suffix();
    nickName = entry.nickName();
    organization = entry.organization();
    organizationalUnits = entry.organizationalUnits();
    note = entry.note();

    const QList<RawLine> lines = splitLines(text);
    // Collected in the order of the lines, one entry for each line even when it has no types, so
    // that the positions can be matched with the converter's values below.
    QList<QStringList> emailTypes;
    QList<QStringList> phoneTypes;
    for (const RawLine &line : lines) {
        if (line.name == "VERSION")
            version = QString::fromUtf8(line.bytes.mid(line.bytes.indexOf(':') + 1)).trimmed();
        else if (line.name == "EMAIL")
            emailTypes.append(typesOf(line.parameters));
        else if (line.name == "TEL")
            phoneTypes.append(typesOf(line.parameters));
    }
    const QStringList emailTexts = entry.emails();
    // Types go with values by position, which holds only if there are equally many of both. With
    // three EMAIL lines but two values it would be unclear which line is missing, so all values
    // get no types rather than wrong ones.
    for (qsizetype i = 0; i < emailTexts.size(); ++i)
        emails.append({emailTexts.at(i), emailTexts.size() == emailTypes.size() ? emailTypes.at(i) : QStringList()});
    const VxContacts::PhoneNumber::List numbers = entry.phoneNumbers();
    for (qsizetype i = 0; i < numbers.size(); ++i)
        phones.append({numbers.at(i).number(), numbers.size() == phoneTypes.size() ? phoneTypes.at(i) : QStringList()});

    for (const VxContacts::VCardProperty &property : entry.customProperties()) {
        const QString name = property.name().toUpper();
        if (name == QLatin1String("ADR")) {
            // The parts come in the fixed order of ADR. A value with fewer than seven parts is
            // fine, since value() gives an empty string for an index beyond the end.
            const QStringList parts = components(property.value());
            ContactCardAddress address;
            address.postOfficeBox = parts.value(0).trimmed();
            address.extended = parts.value(1).trimmed();
            address.street = parts.value(2).trimmed();
            address.locality = parts.value(3).trimmed();
            address.region = parts.value(4).trimmed();
            address.postalCode = parts.value(5).trimmed();
            address.country = parts.value(6).trimmed();
            QByteArray parameters;
            const VxContacts::VCardProperty::Parameters map = property.parameters();
            // Puts the parameter map back into the text form that typesOf() takes: TYPE with
            // "home" and "pref" becomes ";TYPE=home,pref", and mid(1) below drops the leading
            // semicolon.
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                parameters += ';' + it.key().toUtf8() + '=' + it.value().join(QLatin1Char(',')).toUtf8();
            address.types = typesOf(parameters.mid(1));
            if (!address.isEmpty())
                addresses.append(address);
        } else if (name == QLatin1String("TITLE") && title.isEmpty()) {
            // The first TITLE that isn't empty wins, as does the first BDAY that gives a valid
            // date.
            title = unescaped(property.value()).trimmed();
        } else if (name == QLatin1String("BDAY") && !birthday.isValid()) {
            birthday = parseDate(property.value(), &birthdayHasYear);
        }
    }
    const VxContacts::Picture picture = entry.photo();
    // An embedded picture is kept as its bytes, a linked one only as its address, so at most one
    // of photoData and photoUrl is set.
    if (picture.isIntern()) {
        photoData = picture.rawData();
        photoType = picture.type();
    } else if (!picture.url().isEmpty()) {
        photoUrl = QUrl(picture.url());
    }
}

// Takes a complete line without its line end and adds that itself. A line of 160 ASCII bytes is
// cut into 75, 74 and 11 bytes; the later pieces start with a space that the reader removes again.
QByteArray ContactCardPrivate::folded(const QByteArray &line) const
{
    // vCard 3.0 and 4.0 fold at 75 octets, never inside a UTF-8 sequence; 2.1's folding
    // breaks at white space only, so its lines are left long, as its readers accept.
    if (version.startsWith(QLatin1String("2.")) || line.size() <= 75)
        return line + "\r\n";
    QByteArray result;
    qsizetype pos = 0;
    qsizetype width = 75;
    while (pos < line.size()) {
        qsizetype end = std::min(line.size(), pos + width);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back until the
        // next piece starts with a whole one. The bound pos + 1 keeps at least one byte per piece,
        // without which the outer loop might not advance.
        while (end < line.size() && end > pos + 1 && (uchar(line.at(end)) & 0xC0) == 0x80)
            --end;
        if (pos > 0)
            result += ' ';
        result += line.mid(pos, end - pos) + "\r\n";
        pos = end;
        // One less than the first piece, as the leading space counts towards the 75.
        width = 74;
    }
    return result;
}

// The value must be escaped already. The types "work" and "pref" on TEL give "TEL;WORK;PREF:" in
// 2.1, "TEL;TYPE=work,pref:" in 3.0 and "TEL;PREF=1;TYPE=work:" in 4.0.
QByteArray ContactCardPrivate::line(const QByteArray &name, const QStringList &types, const QString &value) const
{
    QByteArray result = name;
    const bool old = version.startsWith(QLatin1String("2."));
    const bool four = version.startsWith(QLatin1String("4."));
    QStringList plain = types;
    const bool preferred = plain.removeAll(QStringLiteral("pref")) > 0;
    if (old) {
        for (const QString &type : std::as_const(types))
            result += ';' + type.toUpper().toUtf8();
        // Version 2.1 doesn't assume UTF-8, so the charset is named as soon as the value needs it.
        if (!isAscii(value))
            result += ";CHARSET=UTF-8";
    } else {
        if (four && preferred)
            result += ";PREF=1";
        else if (preferred)
            plain.append(QStringLiteral("pref"));
        if (!plain.isEmpty())
            result += ";TYPE=" + plain.join(QLatin1Char(',')).toUtf8();
    }
    return folded(result + ':' + value.toUtf8());
}

// Gives all lines of the property, ready to insert, or nothing when the field is empty; toVCard()
// then leaves the property out. FN and N are written even when empty, because 3.0 requires them.
QByteArray ContactCardPrivate::linesOf(Field field) const
{
    const bool old = version.startsWith(QLatin1String("2."));
    const auto text = [&](const QString &value) { return escaped(value, !old); };
    switch (field) {
    case Field::FormattedName: {
        QString name = formattedName;
        // A card without a formatted name gets one from the given and family name; the trim
        // removes the space left over when one of them is missing.
        if (name.isEmpty())
            name = QStringList{givenName, familyName}.join(QLatin1Char(' ')).trimmed();
        return line("FN", {}, text(name));
    }
    case Field::Name:
        // N is one line for five parts, so changing the given name alone writes the additional
        // name, prefix and suffix again from what was read. Each part is escaped before the join,
        // which leaves the joining semicolons as separators.
        return line("N", {}, QStringList{text(familyName), text(givenName), text(additionalName), text(prefix), text(suffix)}.join(QLatin1Char(';')));
    case Field::NickName:
        return nickName.isEmpty() ? QByteArray() : line("NICKNAME", {}, text(nickName));
    case Field::Emails: {
        QByteArray result;
        for (const ContactCardValue &email : emails) {
            // Rows an editor left blank are skipped here, not in the setter, so emails() still
            // returns them.
            if (!email.text.trimmed().isEmpty())
                result += line("EMAIL", email.types, text(email.text.trimmed()));
        }
        return result;
    }
    case Field::Phones: {
        QByteArray result;
        for (const ContactCardValue &phone : phones) {
            if (!phone.text.trimmed().isEmpty())
                result += line("TEL", phone.types, text(phone.text.trimmed()));
        }
        return result;
    }
    case Field::Addresses: {
        QByteArray result;
        for (const ContactCardAddress &address : addresses) {
            if (address.isEmpty())
                continue;
            const QStringList parts{address.postOfficeBox, address.extended, address.street, address.locality,
                                    address.region,        address.postalCode, address.country};
            QStringList values;
            for (const QString &part : parts)
                values.append(text(part));
            result += line("ADR", address.types, values.join(QLatin1Char(';')));
        }
        return result;
    }
    case Field::Organization: {
        // Units without an organization are still written, behind an empty first part.
        if (organization.isEmpty() && organizationalUnits.isEmpty())
            return {};
        QStringList values{text(organization)};
        for (const QString &unit : organizationalUnits)
            values.append(text(unit));
        return line("ORG", {}, values.join(QLatin1Char(';')));
    }
    case Field::Title:
        return title.isEmpty() ? QByteArray() : line("TITLE", {}, text(title));
    case Field::Note:
        return note.isEmpty() ? QByteArray() : line("NOTE", {}, text(note));
    case Field::Birthday: {
        if (!birthday.isValid())
            return {};
        // The extended form with dashes is for 3.0, the basic form for the other versions. The
        // 31st of January without a year is "--01-31" in 3.0 and "--0131" in 4.0.
        if (!birthdayHasYear)
            return line("BDAY", {}, birthday.toString(version.startsWith(QLatin1String("3.")) ? QStringLiteral("--MM-dd") : QStringLiteral("--MMdd")));
        return line("BDAY", {}, birthday.toString(version.startsWith(QLatin1String("3.")) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyyMMdd")));
    }
    case Field::Photo: {
        if (!photoData.isEmpty()) {
            // Takes the part behind the last slash, so both "image/png" and a bare "png" give
            // "PNG".
            const QString subtype = photoType.section(QLatin1Char('/'), -1).toUpper();
            const QByteArray base64 = photoData.toBase64();
            if (version.startsWith(QLatin1String("4.")))
                return folded("PHOTO:data:image/" + subtype.toLower().toUtf8() + ";base64," + base64);
            // In 2.1 base64 data ends with an empty line, hence the second line end.
            if (old)
                return folded("PHOTO;ENCODING=BASE64;TYPE=" + subtype.toUtf8() + ':' + base64) + "\r\n";
            return folded("PHOTO;ENCODING=b;TYPE=" + subtype.toUtf8() + ':' + base64);
        }
        if (photoUrl.isValid())
            return folded((old ? "PHOTO;VALUE=URL:" : "PHOTO;VALUE=uri:") + photoUrl.toString(QUrl::FullyEncoded).toUtf8());
        return {};
    }
    }
    return {};
}

// The order of kinds decides, not that of the types, and the result has the spelling used in
// kinds. With the types "WORK" and "cell" and the kinds "home" and "work" it is "work"; with no
// match it is empty.
QString ContactCardValue::kind(const QStringList &kinds) const
{
    for (const QString &kind : kinds) {
        if (types.contains(kind, Qt::CaseInsensitive))
            return kind;
    }
    return QString();
}

bool ContactCardValue::isPreferred() const
{
    return types.contains(QLatin1String("pref"), Qt::CaseInsensitive);
}

QStringList ContactCardValue::typesWithKind(const QString &newKind, bool preferred, const QStringList &kinds) const
{
    // An unchanged choice returns the types as they are, keeping their order and spelling, so that
    // a comparison in the card's setter sees no change.
    if (newKind == kind(kinds) && preferred == isPreferred())
        return types;
    QStringList result;
    if (!newKind.isEmpty())
        result.append(newKind);
    // Every known kind is replaced, while types outside kinds survive. With the kinds "home" and
    // "work", setting "home" on "work", "cell" gives "home", "cell".
    for (const QString &type : types) {
        if (!kinds.contains(type, Qt::CaseInsensitive) && type.compare(QLatin1String("pref"), Qt::CaseInsensitive) != 0)
            result.append(type);
    }
    if (preferred)
        result.append(QStringLiteral("pref"));
    return result;
}

QString ContactCardAddress::formatted() const
{
    QStringList parts;
    // Postal code and locality share one part: the street "Main St 1" with "12345" and "Town"
    // gives "Main St 1, 12345 Town". Blank parts leave no stray commas.
    for (const QString &part : {postOfficeBox, extended, street, QStringList{postalCode, locality}.join(QLatin1Char(' ')).trimmed(), region, country}) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.join(QLatin1String(", "));
}

bool ContactCardAddress::isEmpty() const
{
    // Parts of white space count as empty, and the types aren't looked at: an address that has
    // only a type is empty and isn't written.
    return formatted().isEmpty();
}

bool ContactCardAddress::operator==(const ContactCardAddress &other) const
{
    return postOfficeBox == other.postOfficeBox && extended == other.extended && street == other.street && locality == other.locality
        && region == other.region && postalCode == other.postalCode && country == other.country && types == other.types;
}

ContactCard::ContactCard()
    : d(new ContactCardPrivate)
{
}

ContactCard::ContactCard(const ContactCard &other) = default;
ContactCard::ContactCard(ContactCard &&other) noexcept = default;
ContactCard &ContactCard::operator=(const ContactCard &other) = default;
ContactCard &ContactCard::operator=(ContactCard &&other) noexcept = default;
ContactCard::~ContactCard() = default;

ContactCard ContactCard::fromVCard(const QByteArray &text)
{
    ContactCard card;
    card.d->read(text);
    return card;
}

// A null contact is read as empty text, so every path goes through read().
ContactCard ContactCard::fromContact(const AbstractContact::Ptr &contact)
{
    if (!contact)
        return fromVCard(QByteArray());
    // The card as stored keeps what a source's own rewriting of it would not.
    const QByteArray stored = contact->propertyValue(AbstractContact::VCardTextProperty).toByteArray();
    return fromVCard(stored.isEmpty() ? contact->propertyValue(AbstractContact::VCardProperty).toByteArray() : stored);
}

QDate ContactCard::dateOf(const QString &value, bool *hasYear)
{
    return parseDate(value, hasYear);
}

bool ContactCard::isNull() const
{
    return d->null;
}

bool ContactCard::isModified() const
{
    return !d->modified.isEmpty();
}

QString ContactCard::version() const
{
    return d->version;
}

QString ContactCard::uid() const
{
    return d->uid;
}

// Setting the value a field already has doesn't mark the card as modified, so toVCard() can still
// return the original bytes. The field names the property to rewrite, not the member: given and
// family name both mark Field::Name, as they share the N line.
#define AMICOR_CARD_TEXT_FIELD(getter, setter, member, field)                                                          \
    QString ContactCard::getter() const                                                                                \
    {                                                                                                                  \
        return d->member;                                                                                              \
    }                                                                                                                  \
    void ContactCard::setter(const QString &value)                                                                     \
    {                                                                                                                  \
        if (d->member == value)                                                                                        \
            return;                                                                                                    \
        d->member = value;                                                                                             \
        d->touch(field);                                                                                               \
    }

AMICOR_CARD_TEXT_FIELD(formattedName, setFormattedName, formattedName, Field::FormattedName)
AMICOR_CARD_TEXT_FIELD(givenName, setGivenName, givenName, Field::Name)
AMICOR_CARD_TEXT_FIELD(familyName, setFamilyName, familyName, Field::Name)
AMICOR_CARD_TEXT_FIELD(nickName, setNickName, nickName, Field::NickName)
AMICOR_CARD_TEXT_FIELD(organization, setOrganization, organization, Field::Organization)
AMICOR_CARD_TEXT_FIELD(title, setTitle, title, Field::Title)
AMICOR_CARD_TEXT_FIELD(note, setNote, note, Field::Note)
#undef AMICOR_CARD_TEXT_FIELD

QList<ContactCardValue> ContactCard::emails() const
{
    return d->emails;
}

void ContactCard::setEmails(const QList<ContactCardValue> &emails)
{
    // Order and types count in this comparison too: moving an address up the list is a change.
    if (d->emails == emails)
        return;
    d->emails = emails;
    d->touch(Field::Emails);
}

QList<ContactCardValue> ContactCard::phoneNumbers() const
{
    return d->phones;
}

void ContactCard::setPhoneNumbers(const QList<ContactCardValue> &numbers)
{
    if (d->phones == numbers)
        return;
    d->phones = numbers;
    d->touch(Field::Phones);
}

QList<ContactCardAddress> ContactCard::addresses() const
{
    return d->addresses;
}

void ContactCard::setAddresses(const QList<ContactCardAddress> &addresses)
{
    if (d->addresses == addresses)
        return;
    d->addresses = addresses;
    d->touch(Field::Addresses);
}

QDate ContactCard::birthday() const
{
    return d->birthday;
}

bool ContactCard::birthdayHasYear() const
{
    return d->birthdayHasYear;
}

// An invalid date removes the birthday, since linesOf() then writes no BDAY.
void ContactCard::setBirthday(const QDate &date, bool hasYear)
{
    if (d->birthday == date && d->birthdayHasYear == hasYear)
        return;
    d->birthday = date;
    d->birthdayHasYear = hasYear;
    d->touch(Field::Birthday);
}

QImage ContactCard::photo() const
{
    // Decoded anew on each call; a photo that is only linked gives a null image, and photoUrl()
    // has to be asked for it.
    return d->photoData.isEmpty() ? QImage() : QImage::fromData(d->photoData);
}

QUrl ContactCard::photoUrl() const
{
    return d->photoUrl;
}

void ContactCard::setPhoto(const QByteArray &imageData, const QString &mimeType)
{
    // The bytes are stored as given, without decoding them or comparing them with the old ones, so
    // each call marks the photo as changed. The URL is cleared because a card has either data or a
    // link.
    d->photoData = imageData;
    d->photoType = mimeType;
    d->photoUrl.clear();
    d->touch(Field::Photo);
}

void ContactCard::clearPhoto()
{
    if (d->photoData.isEmpty() && !d->photoUrl.isValid())
        return;
    d->photoData.clear();
    d->photoType.clear();
    d->photoUrl.clear();
    d->touch(Field::Photo);
}

// An unmodified card comes back byte for byte. Otherwise the text is split into lines, the lines
// of each changed property are swapped for newly written ones, and the rest, including properties
// this class doesn't know, is joined again as it was.
QByteArray ContactCard::toVCard() const
{
    if (d->null)
        return {};
    if (d->modified.isEmpty() && !d->text.isEmpty())
        return d->text;

    QByteArray source = d->text;
    QList<Field> fields = d->modified;
    if (source.isEmpty()) {
        // vCard 3.0 requires N and FN; a UID lets sync peers follow the card.
        const QString uid = d->uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : d->uid;
        source = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid.toUtf8() + "\r\nEND:VCARD\r\n";
        // A new card has no lines for these yet, so they are written even if no setter touched
        // them; the check keeps each from being handled twice.
        for (Field required : {Field::FormattedName, Field::Name}) {
            if (!fields.contains(required))
                fields.append(required);
        }
    }
    QList<RawLine> lines = splitLines(source);
    // The changed fields are written where their first line was, or else before END.
    for (Field field : std::as_const(fields)) {
        const QByteArray name = propertyOf(field);
        qsizetype at = -1;
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines.at(i).name == name) {
                lines.removeAt(i);
                at = i;
            }
        }
        if (at < 0) {
            at = lines.size();
            // Looks for the last END line: with five lines and END at index 4, "at" stays 5 and
            // becomes 4 below, which inserts in front of END. Without an END the lines go to the
            // end of the card.
            while (at > 0 && lines.at(at - 1).name != "END")
                --at;
            at = at > 0 ? at - 1 : lines.size();
        }
        QByteArray written = d->linesOf(field);
        // linesOf() ends lines with "\r\n"; a card that uses bare line feeds gets those, so that
        // its line ends aren't mixed.
        if (!source.contains('\r'))
            written.replace("\r\n", "\n");
        if (!written.isEmpty())
            lines.insert(at, RawLine{written, name, QByteArray()});
    }
    QByteArray result;
    for (const RawLine &line : std::as_const(lines))
        result += line.bytes;
    return result;
}
} // namespace Amicor
