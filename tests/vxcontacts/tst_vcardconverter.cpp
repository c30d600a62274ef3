// SPDX-License-Identifier: LGPL-2.1-or-later
#include <addressee.h>
#include <vcardconverter.h>

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtGui/QImage>
#include <QtTest/QTest>

using namespace VxContacts;

namespace
{
// Tests the VxContacts vCard parser and writer with a table of cards, with entries built through
// setters, and with large, random or cut-off data. parserRows() pairs raw card bytes with the
// fields they must give; parse() compares them by way of fields(), which flattens an entry into a
// map, and roundTrip() writes the same cards as 3.0 and 4.0 and parses them again. Much of the
// rest relies on the same rule, that parsing a written card gives an equal entry. The test slots
// share no state, so each can run alone.
QByteArray lines(std::initializer_list<const char *> content, const char *eol = "\r\n")
{
    QByteArray out;
    // The last line gets its end too, so rows for data that stops inside a line build their bytes
    // by hand. A line ends at its first NUL, as these are plain C strings.
    for (const char *line : content) {
        out += line;
        out += eol;
    }
    return out;
}

// "group.FLAGS,CUSTOM;PARAM=v:number (uri parameters)", with the parts that are empty left out.
QString phoneText(const PhoneNumber &number)
{
    QStringList types;
    // Types come out in the order of their flag bits, not in that of the card: "TEL;CELL;PREF" is
    // shown as "PREF,CELL". Expected strings in the table have to follow this order.
    for (int bit = 0; bit < 16; ++bit) {
        const auto type = PhoneNumber::Type(1 << bit);
        if (number.type().testFlag(type))
            types.append(PhoneNumber::typeName(type));
    }
    // Types without a flag, such as IPHONE, come after all the flags wherever the card had them.
    types += number.customTypes();
    QString text = number.group().isEmpty() ? QString() : number.group() + u'.';
    text += types.join(u',');
    const VCardProperty::Parameters params = number.parameters();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        text += u';' + it.key() + u'=' + it.value().join(u',');
    text += u':' + number.number();
    if (!number.uriParameters().isEmpty())
        text += QLatin1String(" (") + number.uriParameters() + u')';
    return text;
}

// Values and parameters are joined as they are, without quotes or escapes. The text is for
// comparing only and can't be parsed back: a parameter value "a:b;c,d" looks like several parts.
QString propertyText(const VCardProperty &property)
{
    QString text = property.group().isEmpty() ? property.name() : property.group() + u'.' + property.name();
    const VCardProperty::Parameters params = property.parameters();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        text += u';' + it.key() + u'=' + it.value().join(u',');
    return text + u':' + property.value();
}

// Everything the parser fills, in a form that test rows can state briefly.
QVariantMap fields(const Addressee &entry)
{
    // Phone numbers and custom properties become text lists, so that a failed comparison can print
    // them. Parameters of email addresses are not in the map; only comparing whole entries finds a
    // difference there.
    QStringList phones;
    for (const PhoneNumber &number : entry.phoneNumbers())
        phones.append(phoneText(number));
    QStringList custom;
    for (const VCardProperty &property : entry.customProperties())
        custom.append(propertyText(property));
    const Picture photo = entry.photo();
    return {
        {QStringLiteral("realName"), entry.realName()},
        {QStringLiteral("family"), entry.familyName()},
        {QStringLiteral("given"), entry.givenName()},
        {QStringLiteral("additional"), entry.additionalName()},
        {QStringLiteral("prefix"), entry.prefix()},
        {QStringLiteral("suffix"), entry.suffix()},
        {QStringLiteral("nick"), entry.nickName()},
        {QStringLiteral("org"), entry.organization()},
        {QStringLiteral("units"), entry.organizationalUnits()},
        {QStringLiteral("note"), entry.note()},
        {QStringLiteral("uid"), entry.uid()},
        {QStringLiteral("emails"), entry.emails()},
        {QStringLiteral("preferredEmail"), entry.preferredEmail()},
        {QStringLiteral("phones"), phones},
        {QStringLiteral("photoIntern"), photo.isIntern()},
        {QStringLiteral("photoType"), photo.type()},
        {QStringLiteral("photoUrl"), photo.url()},
        {QStringLiteral("photoData"), photo.rawData()},
        {QStringLiteral("custom"), custom},
        {QStringLiteral("empty"), entry.isEmpty()},
    };
}

QString show(const QVariant &value)
{
    QString text;
    // The temporary QDebug ends with this statement, so its output has reached the string before
    // it is returned.
    QDebug(&text).nospace() << value;
    return text;
}

// Despite the name it writes whatever format "kind" says; the picture test also uses it for JPEG.
// The result of save() is not checked here, so a caller has to look for an empty array.
QByteArray pngBytes(const QSize &size, QImage::Format format = QImage::Format_RGB32, const char *kind = "PNG")
{
    QImage image(size, format);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, kind);
    return bytes;
}

// The cards of the parser table, shared by the round-trip test.
struct Row
{
    const char *name;
    QByteArray card;
    // Holds only the fields that matter for the row. parse() ignores fields that are not listed,
    // so an unexpected value elsewhere goes unnoticed unless the row names it.
    QVariantMap expected;
};

QList<Row> parserRows()
{
    // Takes UTF-8 bytes. A literal is split where a hex digit follows a hex escape: in "\xC3\x9F"
    // "e 1" the "e" would otherwise become part of the escape.
    const auto S = [](const char *text) { return QString::fromUtf8(text); };
    const auto L = [](std::initializer_list<const char *> items) {
        QStringList list;
        for (const char *item : items)
            list.append(QString::fromUtf8(item));
        return list;
    };
    QList<Row> rows;

    // Line structure
    rows.append({"crlf line ends",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann Smith", "N:Smith;Ann;;;", "END:VCARD"}),
                 {{"realName", S("Ann Smith")}, {"family", S("Smith")}, {"given", S("Ann")}}});
    rows.append({"lf line ends", lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann Smith", "END:VCARD"}, "\n"),
                 {{"realName", S("Ann Smith")}}});
    // With CR as the only line end the card must not be read as one long line. The email after FN
    // shows that the name stops where it should.
    rows.append({"cr line ends", lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann Smith", "EMAIL:a@x.org", "END:VCARD"}, "\r"),
                 {{"realName", S("Ann Smith")}, {"emails", L({"a@x.org"})}}});
    // Unfolding removes the line end and exactly one blank or tab, so "lo" and "ng" join into
    // "long" without a gap.
    rows.append({"folded with blank and tab",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann", "NOTE:This is a lo", " ng note that is f", "\tolded", "END:VCARD"}),
                 {{"note", S("This is a long note that is folded")}}});
    // The three bytes of the mark stand right before BEGIN and must not keep that line from being
    // recognised.
    rows.append({"utf-8 byte order mark", "\xEF\xBB\xBF" + lines({"BEGIN:VCARD", "VERSION:3.0", "FN:J\xC3\xBCrgen", "END:VCARD"}),
                 {{"realName", S("J\xC3\xBCrgen")}}});
    // Names, parameters and type values match in any case, and the number's type is reported in
    // upper case.
    rows.append({"lower-case names and parameters",
                 lines({"begin:vcard", "version:3.0", "fn:Ann", "email;type=internet;type=pref:b@x.org", "tel;type=cell:123",
                        "end:vcard"}),
                 {{"realName", S("Ann")}, {"preferredEmail", S("b@x.org")}, {"phones", L({"CELL:123"})}}});
    // The group does not keep an email from being recognised. On a custom property it stays, with
    // its case as written, while the property name is turned to upper case.
    rows.append({"property groups",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann", "item1.EMAIL;type=INTERNET:a@x.org", "item1.X-ABLabel:_$!<Other>!$_",
                        "END:VCARD"}),
                 {{"emails", L({"a@x.org"})}, {"custom", L({"item1.X-ABLABEL:_$!<Other>!$_"})}}});

    // vCard 2.1
    rows.append({"2.1 bare parameters",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "N:Smith;Ann", "TEL;HOME;VOICE:555-0100", "TEL;WORK;FAX:555-0101",
                        "TEL;CELL;PREF:555-0102", "END:VCARD"}),
                 {{"phones", L({"HOME,VOICE:555-0100", "WORK,FAX:555-0101", "PREF,CELL:555-0102"})},
                  {"realName", S("")},
                  {"family", S("Smith")}}});
    // "=0D=0A" gives a single line break in the note. A blank after a soft break is text, unlike
    // one after a fold, so "continued" and " with" keep their space.
    rows.append({"2.1 quoted-printable soft line breaks",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "N:Smith;Ann", "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond =",
                        "line, continued=", " with a blank", "EMAIL;INTERNET:a@x.org", "END:VCARD"}),
                 {{"note", S("First line\nSecond line, continued with a blank")}, {"emails", L({"a@x.org"})}}});
    // As phones and mail programs export: lines cut at 76 with "=", the next one starting
    // with the blank that stood there in the text.
    rows.append({"2.1 soft break before a blank, in every property",
                 lines({"BEGIN:VCARD", "VERSION:2.1",
                        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Claudia;;Dr.=", " med.;",
                        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Claudia=", " M=C3=BCller",
                        "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Kollegin aus dem Vertrieb, sehr nett,=", " ruft=",
                        "  meist vormittags an",
                        "ADR;WORK;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 1, Geb=C3=A4ude 4,=",
                        " Aufgang B;Berlin;;10115;",
                        "TEL;CELL:+49 30 1000000", "END:VCARD"}),
                 {{"family", S("M\xC3\xBCller")},
                  {"given", S("Claudia")},
                  {"prefix", S("Dr. med.")},
                  {"realName", S("Claudia M\xC3\xBCller")},
                  {"note", S("Kollegin aus dem Vertrieb, sehr nett, ruft  meist vormittags an")},
                  {"custom", L({"ADR;TYPE=WORK:;;Hauptstra\xC3\x9F" "e 1, Geb\xC3\xA4ude 4, Aufgang B;Berlin;;10115;"})},
                  {"phones", L({"CELL:+49 30 1000000"})}}});
    // Found by the fuzzers: the second N line replaced the first, whose name was lost.
    rows.append({"repeated n whose value is an escaped line break",
                 QByteArray("BEGIN:VCARD\nVERSION:2.1\nN:\\n\nN:\\n\nX-A:a\\b\\;c\\\nEND:VCARD"),
                 {{"family", S("\\n")}, {"custom", L({"N:\\\\n", "X-A:a\\\\b\\;c\\\\"})}}});
    // The first line break lies in the parameters, before the colon, so it is a fold and its blank
    // goes. The second follows a "=" in the value, so it is a soft break and its blank stays:
    // "a=b" and " c".
    rows.append({"quoted-printable parameters folded before the value",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "NOTE;CHARSET=UTF-8;ENCODING=", " QUOTED-PRINTABLE:a=3Db=", " c", "END:VCARD"}),
                 {{"note", S("a=b c")}}});
    // The FN line names the encoding as a bare parameter, without "ENCODING=", and has to be
    // decoded in the same way.
    rows.append({"2.1 charset utf-8 with quoted-printable",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;",
                        "FN;CHARSET=UTF-8;QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller", "END:VCARD"}),
                 {{"family", S("M\xC3\xBCller")}, {"given", S("J\xC3\xBCrgen")}, {"realName", S("J\xC3\xBCrgen M\xC3\xBCller")}}});
    rows.append({"2.1 charset iso-8859-1",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "FN;CHARSET=ISO-8859-1:Ren\xE9" " Lef\xE8vre", "END:VCARD"}),
                 {{"realName", S("Ren\xC3\xA9 Lef\xC3\xA8vre")}}});
    // Bytes 0x80 and 0x96 are the euro sign and an en dash in windows-1252 but control characters
    // in ISO-8859-1, so the row tells the two charsets apart.
    rows.append({"2.1 charset windows-1252 quoted-printable",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "NOTE;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:=80 5 =96 cheap",
                        "END:VCARD"}),
                 {{"note", S("\xE2\x82\xAC 5 \xE2\x80\x93 cheap")}}});
    // 0xA3 is "Ł" in ISO-8859-2 and the pound sign in ISO-8859-1, so a fallback to Latin-1 would
    // show.
    rows.append({"2.1 charset iso-8859-2", lines({"BEGIN:VCARD", "VERSION:2.1", "FN;CHARSET=ISO-8859-2:\xA3" "ukasz", "END:VCARD"}),
                 {{"realName", S("\xC5\x81ukasz")}}});
    // Without a usable charset the bytes decide: C3 BC is valid UTF-8 and gives "ü", while a lone
    // E9 is not and is read as Latin-1 "é".
    rows.append({"2.1 unknown charset falls back", lines({"BEGIN:VCARD", "VERSION:2.1", "FN;CHARSET=X-BOGUS:Ren\xE9", "N;CHARSET=X-BOGUS:D\xC3\xBC;;;;", "END:VCARD"}),
                 {{"realName", S("Ren\xC3\xA9")}, {"family", S("D\xC3\xBC")}}});
    // The same fallback applies when no charset is named at all. It is tied to the version: in a
    // 3.0 card, as a row further down shows, invalid bytes become replacement characters.
    rows.append({"2.1 without charset reads latin-1 bytes", lines({"BEGIN:VCARD", "VERSION:2.1", "FN:Fran\xE7ois", "END:VCARD"}),
                 {{"realName", S("Fran\xC3\xA7ois")}}});
    // The base64 lines have no indent, and the empty line ends them, so TEL is read as a property
    // again. "AAECAwQF" is bytes 0 to 5 and "BgcICQ==" is 6 to 9. The length is passed to
    // QByteArray because the data starts with a NUL.
    rows.append({"2.1 base64 photo over unindented lines",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "N:Smith;Ann", "PHOTO;JPEG;ENCODING=BASE64:", "AAECAwQF", "BgcICQ==", "",
                        "TEL:1", "END:VCARD"}),
                 {{"photoIntern", true},
                  {"photoType", S("JPEG")},
                  {"photoData", QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10)},
                  {"phones", L({":1"})}}});
    // Unfolding takes one of the four blanks; the other three are left in the value and must not
    // disturb the decoding.
    rows.append({"2.1 base64 photo folded",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "PHOTO;TYPE=GIF;ENCODING=BASE64:", "    AAECAwQF", "    BgcICQ==", "",
                        "END:VCARD"}),
                 {{"photoType", S("GIF")}, {"photoData", QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10)}}});
    // emails() keeps the order of the card, so the preference has to be stored apart from the
    // position.
    rows.append({"2.1 preferred email",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "EMAIL;INTERNET:a@x.org", "EMAIL;INTERNET;PREF:b@x.org", "END:VCARD"}),
                 {{"emails", L({"a@x.org", "b@x.org"})}, {"preferredEmail", S("b@x.org")}}});
    // Here "\n" in "C:\new" is a backslash and a letter, not a line break. Only "\;" is an escape,
    // which keeps "Smith;Jones" in one name part.
    rows.append({"2.1 backslash is literal except before semicolon",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "N:Smith\\;Jones;Ann", "NOTE:C:\\new\\dir", "END:VCARD"}),
                 {{"family", S("Smith;Jones")}, {"note", S("C:\\new\\dir")}}});

    // vCard 3.0
    rows.append({"3.0 base64 photo", lines({"BEGIN:VCARD", "VERSION:3.0", "FN:A", "PHOTO;ENCODING=b;TYPE=JPEG:AAECAwQF", "END:VCARD"}),
                 {{"photoIntern", true}, {"photoType", S("JPEG")}, {"photoData", QByteArray("\x00\x01\x02\x03\x04\x05", 6)}}});
    // No empty line marks the end here. "AwQF" has no colon and belongs to the photo; the EMAIL
    // line has one and is a property.
    rows.append({"3.0 base64 photo over unindented lines",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:A", "PHOTO;ENCODING=b;TYPE=JPEG:AAEC", "AwQF", "EMAIL:a@x.org", "END:VCARD"}),
                 {{"photoData", QByteArray("\x00\x01\x02\x03\x04\x05", 6)}, {"emails", L({"a@x.org"})}}});
    // The media type is cut down to the part after the slash and turned to upper case, so
    // "image/png" and "PNG" give the same type. The encoding "B" matches in upper case too.
    rows.append({"3.0 photo type as media type", lines({"BEGIN:VCARD", "VERSION:3.0", "FN:A", "PHOTO;TYPE=image/png;ENCODING=B:AAEC", "END:VCARD"}),
                 {{"photoType", S("PNG")}, {"photoData", QByteArray("\x00\x01\x02", 3)}}});
    // A link is stored as a URL and not as embedded data, so isIntern() is false.
    rows.append({"3.0 photo link", lines({"BEGIN:VCARD", "VERSION:3.0", "FN:A", "PHOTO;VALUE=uri:http://example.com/a.jpg", "END:VCARD"}),
                 {{"photoIntern", false}, {"photoUrl", S("http://example.com/a.jpg")}}});
    rows.append({"3.0 type=pref", lines({"BEGIN:VCARD", "VERSION:3.0", "EMAIL:a@x.org", "EMAIL;TYPE=pref:b@x.org", "END:VCARD"}),
                 {{"preferredEmail", S("b@x.org")}}});
    // The preference may be one entry in a comma list and in lower case. For the number it is an
    // ordinary flag, shown at the place of its bit between WORK and VOICE.
    rows.append({"3.0 type list with pref",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "EMAIL;TYPE=INTERNET,HOME:a@x.org", "EMAIL;TYPE=INTERNET,pref:b@x.org",
                        "TEL;TYPE=WORK,VOICE,pref:+1 555 0100", "END:VCARD"}),
                 {{"preferredEmail", S("b@x.org")}, {"phones", L({"WORK,PREF,VOICE:+1 555 0100"})}}});
    // With no address marked, the first one stands in as the preferred one.
    rows.append({"3.0 no preference gives the first", lines({"BEGIN:VCARD", "VERSION:3.0", "EMAIL:a@x.org", "EMAIL:b@x.org", "END:VCARD"}),
                 {{"preferredEmail", S("a@x.org")}}});
    // Both "\n" and "\N" are line breaks. ORG is split only at the bare semicolon, so
    // "Sales\;East" stays one unit, and each part is unescaped after the split.
    rows.append({"3.0 escapes",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Smith\\, Ann", "NOTE:a\\,b\\;c\\nd\\Ne\\\\f", "ORG:Acme\\, Inc.;Sales\\;East",
                        "END:VCARD"}),
                 {{"realName", S("Smith, Ann")}, {"note", S("a,b;c\nd\ne\\f")}, {"org", S("Acme, Inc.")}, {"units", L({"Sales;East"})}}});
    // Commas inside a part of N or in NICKNAME are kept as text and not split into lists.
    // CATEGORIES has no field of its own and goes to the custom properties.
    rows.append({"3.0 comma lists",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "N:Stevenson;John;Philip,Paul;Dr.;Jr.,M.D.,A.C.P.", "NICKNAME:Jim,Jimmie",
                        "CATEGORIES:INTERNET,IETF", "END:VCARD"}),
                 {{"family", S("Stevenson")},
                  {"given", S("John")},
                  {"additional", S("Philip,Paul")},
                  {"prefix", S("Dr.")},
                  {"suffix", S("Jr.,M.D.,A.C.P.")},
                  {"nick", S("Jim,Jimmie")},
                  {"custom", L({"CATEGORIES:INTERNET,IETF"})}}});
    // Within quotes the colon, semicolon and comma are plain text, so the value starts only at the
    // last colon. The expected text has TYPE first, since the parameters are not kept in the order
    // of the card.
    rows.append({"3.0 quoted parameter values",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:A", "X-CUSTOM;X-NOTE=\"a:b;c,d\";TYPE=x:value", "END:VCARD"}),
                 {{"custom", L({"X-CUSTOM;TYPE=x;X-NOTE=a:b;c,d:value"})}}});
    // The first part of ORG is the organization and the others are its units, in order.
    rows.append({"3.0 organization units", lines({"BEGIN:VCARD", "VERSION:3.0", "ORG:ABC\\, Inc.;North American Division;Marketing", "END:VCARD"}),
                 {{"org", S("ABC, Inc.")}, {"units", L({"North American Division", "Marketing"})}}});

    // vCard 4.0
    rows.append({"4.0 lowest pref wins",
                 lines({"BEGIN:VCARD", "VERSION:4.0", "FN:A", "EMAIL;PREF=3:a@x.org", "EMAIL;PREF=1:b@x.org", "EMAIL;PREF=2:c@x.org",
                        "TEL;PREF=1:123", "END:VCARD"}),
                 {{"emails", L({"a@x.org", "b@x.org", "c@x.org"})}, {"preferredEmail", S("b@x.org")}, {"phones", L({"PREF:123"})}}});
    // The type comes from the media type inside the URI, and the bytes from what follows
    // "base64,". No ENCODING parameter is involved.
    rows.append({"4.0 data uri photo",
                 lines({"BEGIN:VCARD", "VERSION:4.0", "FN:A", "PHOTO:data:image/png;base64,AAECAwQF", "END:VCARD"}),
                 {{"photoIntern", true}, {"photoType", S("PNG")}, {"photoData", QByteArray("\x00\x01\x02\x03\x04\x05", 6)}}});
    // Without VALUE=uri the value is still taken as a link. The backslash in the type is an
    // ordinary character in a parameter and must not be read as an escape.
    rows.append({"photo link type with a backslash",
                 lines({"BEGIN:VCARD", "VERSION:4.0", "FN:A", "PHOTO;TYPE=a\\b:http://x/y", "END:VCARD"}),
                 {{"photoIntern", false}, {"photoType", S("A\\B")}, {"photoUrl", S("http://x/y")}}});
    // The same type on embedded data, which is written on another path than a link: as a parameter
    // in 3.0 and inside the data URI in 4.0.
    rows.append({"embedded photo type with a backslash",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:A", "PHOTO;ENCODING=b;TYPE=a\\b:AAECAwQF", "END:VCARD"}),
                 {{"photoIntern", true}, {"photoType", S("A\\B")}, {"photoData", QByteArray("\x00\x01\x02\x03\x04\x05", 6)}}});
    // The "tel:" prefix is taken off the number, and what follows the semicolon is kept apart as
    // URI parameters. A quoted "voice,home" still counts as two types.
    rows.append({"4.0 tel uri",
                 lines({"BEGIN:VCARD", "VERSION:4.0", "FN:A", "TEL;VALUE=uri;TYPE=\"voice,home\":tel:+1-555-555-5555;ext=5555",
                        "TEL;VALUE=uri;TYPE=cell,text:tel:+33-01-23-45-67", "END:VCARD"}),
                 {{"phones", L({"HOME,VOICE:+1-555-555-5555 (ext=5555)", "CELL,TEXT:+33-01-23-45-67"})}}});
    // Several URI parameters stay one string in their order. A semicolon with nothing after it
    // leaves none, so the last number equals one written without it.
    rows.append({"4.0 tel uri parameters",
                 lines({"BEGIN:VCARD", "VERSION:4.0", "FN:A", "TEL;VALUE=uri:tel:+1-555-0100;ext=12",
                        "TEL;VALUE=uri;PREF=1:tel:+44-20-7946-0000;ext=3;isub=4;phone-context=example.com",
                        "TEL;VALUE=uri:tel:+1-555-0101;", "END:VCARD"}),
                 {{"phones", L({":+1-555-0100 (ext=12)", "PREF:+44-20-7946-0000 (ext=3;isub=4;phone-context=example.com)",
                                ":+1-555-0101"})}}});
    // Only the first FN becomes the real name. The translated one is kept as a custom property
    // with its parameters, so that it isn't lost when the card is written again.
    rows.append({"4.0 language and altid of a second fn",
                 lines({"BEGIN:VCARD", "VERSION:4.0", "FN;LANGUAGE=en;ALTID=1:Ann", "FN;LANGUAGE=fr;ALTID=1:Anne",
                        "EMAIL;PID=1.1;TYPE=work:a@x.org", "END:VCARD"}),
                 {{"realName", S("Ann")}, {"emails", L({"a@x.org"})}, {"custom", L({"FN;ALTID=1;LANGUAGE=fr:Anne"})}}});
    // The pairs have to be read from left to right: ^' is a quote, ^^ a caret and ^n a line break,
    // so "^^^n" is a caret followed by a line break.
    rows.append({"4.0 caret escapes in parameters",
                 lines({"BEGIN:VCARD", "VERSION:4.0", "FN:A", "GEO;X-LABEL=\"say ^'hi^' ^^^nthere\":geo:1,2", "END:VCARD"}),
                 {{"custom", L({"GEO;X-LABEL=say \"hi\" ^\nthere:geo:1,2"})}}});

    // Names
    rows.append({"fn and n", lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Dr. Ann B. Smith Jr.", "N:Smith;Ann;B.;Dr.;Jr.", "END:VCARD"}),
                 {{"realName", S("Dr. Ann B. Smith Jr.")},
                  {"family", S("Smith")},
                  {"given", S("Ann")},
                  {"additional", S("B.")},
                  {"prefix", S("Dr.")},
                  {"suffix", S("Jr.")}}});
    // The parser does not put a name together from N. A user of the entry has to do that if FN is
    // missing.
    rows.append({"no fn leaves the real name empty", lines({"BEGIN:VCARD", "VERSION:3.0", "N:Smith;Ann;;;", "END:VCARD"}),
                 {{"realName", S("")}, {"family", S("Smith")}, {"given", S("Ann")}}});
    // Parts that N leaves out are empty strings and no error.
    rows.append({"short n", lines({"BEGIN:VCARD", "VERSION:3.0", "N:Smith", "END:VCARD"}),
                 {{"family", S("Smith")}, {"given", S("")}}});

    // Structure and damage
    rows.append({"several cards give the first",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:First", "END:VCARD", "BEGIN:VCARD", "VERSION:3.0", "FN:Second", "END:VCARD"}),
                 {{"realName", S("First")}}});
    // An FN outside a card is ignored, and so are lines without a colon, without a name or with a
    // blank in the name. An unknown but well-formed property is kept, so writing the card does not
    // drop it.
    rows.append({"text outside cards, unknown and malformed lines",
                 lines({"From: someone", "FN:Outside", "BEGIN:VCARD", "VERSION:3.0", "this line has no colon", ";TYPE=x:no name",
                        "bad name:x", "FN:Ann", "X-UNKNOWN;X-P=1:kept", "END:VCARD", "trailing garbage"}),
                 {{"realName", S("Ann")}, {"custom", L({"X-UNKNOWN;X-P=1:kept"})}}});
    // The end of the data ends the card as END would, and the unfinished last line counts with the
    // text it has.
    rows.append({"card cut off", QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEMAIL:a@x.org\r\nNOTE:half a no"),
                 {{"realName", S("Ann")}, {"emails", L({"a@x.org"})}, {"note", S("half a no")}}});
    // A BEGIN inside an open card closes that card, so "Bob" belongs to the next one and does not
    // turn up in the first.
    rows.append({"card cut off by the next card",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann", "BEGIN:VCARD", "VERSION:3.0", "FN:Bob", "END:VCARD"}),
                 {{"realName", S("Ann")}}});
    // FF and FE become one replacement character each (EF BF BD). This is a 3.0 card, so there is
    // no fallback to Latin-1.
    rows.append({"invalid utf-8 is replaced", lines({"BEGIN:VCARD", "VERSION:3.0", "FN:A\xFF\xFE" "B", "END:VCARD"}),
                 {{"realName", S("A\xEF\xBF\xBD\xEF\xBF\xBD" "B")}}});
    // A quote that never closes counts as an ordinary character. Otherwise the colon would lie
    // inside the quotes and the line would have no value.
    rows.append({"unclosed quote in a parameter",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann", "X-A;X-B=\"unclosed:value", "END:VCARD"}),
                 {{"realName", S("Ann")}, {"custom", L({"X-A;X-B=\"unclosed:value"})}}});
    // A soft break must not join END:VCARD to the note, or the card would run on into the next
    // one. The "=" stays as text and the name "Next" is not picked up.
    rows.append({"stray soft break before end",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "NOTE;ENCODING=QUOTED-PRINTABLE:text=", "END:VCARD", "BEGIN:VCARD", "FN:Next", "END:VCARD"}),
                 {{"note", S("text=")}, {"realName", S("")}}});
    // An empty value, or one of only blanks as in "TEL: ", creates no entry, so isEmpty() still
    // holds for the card.
    rows.append({"empty values are no entries",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:", "EMAIL:", "TEL: ", "PHOTO;ENCODING=b:", "END:VCARD"}),
                 {{"empty", true}, {"emails", QStringList()}}});
    // The first FN that has a value wins, so the empty one before "Ann" does not take the place.
    // Later FN and NOTE lines move to the custom properties.
    rows.append({"repeated single properties are kept",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:", "FN:Ann", "FN:Annie", "NOTE:one", "NOTE:two", "END:VCARD"}),
                 {{"realName", S("Ann")}, {"note", S("one")}, {"custom", L({"FN:Annie", "NOTE:two"})}}});
    // CHARSET and ENCODING go once the text is decoded, a bare HOME becomes TYPE=HOME, and the
    // line break turns into the escape "\n". Base64 stays encoded, with its folded pieces joined
    // and the encoding named "b".
    rows.append({"custom properties keep their parameters",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Stra=C3=9Fe 1=0D=0AHof;Berlin",
                        "X-LOGO;ENCODING=BASE64;TYPE=GIF:AAEC", " AwQF", "END:VCARD"}),
                 {{"custom", L({"ADR;TYPE=HOME:;;Stra\xC3\x9F" "e 1\\nHof;Berlin", "X-LOGO;ENCODING=b;TYPE=GIF:AAECAwQF"})}}});

    // Files as address books write them
    rows.append({"google contacts export",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann Smith", "N:Smith;Ann;;;", "EMAIL;TYPE=INTERNET;TYPE=HOME:ann@example.com",
                        "EMAIL;TYPE=INTERNET;TYPE=WORK:ann.smith@corp.example", "TEL;TYPE=CELL:+1 555-555-0100",
                        "ADR;TYPE=HOME:;;1 Main St;Springfield;;12345;US", "item1.URL:http\\://example.com",
                        "item1.X-ABLabel:PROFILE", "CATEGORIES:myContacts", "END:VCARD"}),
                 {{"realName", S("Ann Smith")},
                  {"preferredEmail", S("ann@example.com")},
                  {"emails", L({"ann@example.com", "ann.smith@corp.example"})},
                  {"phones", L({"CELL:+1 555-555-0100"})}}});
    // The semicolon at the end of ORG does not make an empty unit. IPHONE has no flag, so it is
    // kept as a type of its own behind VOICE and CELL.
    rows.append({"apple contacts export",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "PRODID:-//Apple Inc.//macOS 13.0//EN", "N:Appleseed;Johnny;;;",
                        "FN:Johnny Appleseed", "ORG:Apple Inc.;", "item1.EMAIL;type=INTERNET;type=pref:johnny@example.com",
                        "item1.X-ABLabel:_$!<Other>!$_", "TEL;type=CELL;type=VOICE;type=pref:+1 (408) 555-0100",
                        "TEL;type=IPHONE;type=CELL;type=VOICE:+1 408 555 0101", "PHOTO;ENCODING=b;TYPE=JPEG:AAEC",
                        "END:VCARD"}),
                 {{"realName", S("Johnny Appleseed")},
                  {"org", S("Apple Inc.")},
                  {"units", QStringList()},
                  {"preferredEmail", S("johnny@example.com")},
                  {"phones", L({"PREF,VOICE,CELL:+1 (408) 555-0100", "VOICE,CELL,IPHONE:+1 408 555 0101"})},
                  {"photoType", S("JPEG")}}});
    // A number keeps its group and the label keeps the same one, which is the only link between
    // "item1.TEL" and its "iPhone" label. MAIN and X-SATELLITE are types without a flag.
    rows.append({"apple grouped numbers with labels and own types",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Johnny Appleseed", "item1.TEL;type=IPHONE;type=CELL;type=VOICE:+1 408 555 0101",
                        "item1.X-ABLabel:iPhone", "item2.TEL;type=MAIN;type=pref:+1 408 555 0102", "item2.X-ABLabel:_$!<Main>!$_",
                        "TEL;type=X-SATELLITE:+881 555 0103", "item3.EMAIL;type=INTERNET:j@example.com",
                        "item3.X-ABLabel:_$!<Other>!$_", "END:VCARD"}),
                 {{"phones", L({"item1.VOICE,CELL,IPHONE:+1 408 555 0101", "item2.PREF,MAIN:+1 408 555 0102",
                                "X-SATELLITE:+881 555 0103"})},
                  {"emails", L({"j@example.com"})},
                  {"custom", L({"item1.X-ABLABEL:iPhone", "item2.X-ABLABEL:_$!<Main>!$_", "item3.X-ABLABEL:_$!<Other>!$_"})}}});
    // For a number, CHARSET and VALUE describe how the line was written and are dropped, while PID
    // and X-SYNC are kept. What the emails keep is not visible in this table; roundTrip() covers
    // it by comparing whole entries.
    rows.append({"email and tel parameters beyond type and pref",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "FN:A", "EMAIL;TYPE=INTERNET;X-CUSTOM=foo:a@x.org",
                        "EMAIL;LABEL=\"Work, main\";TYPE=pref;X-SYNC=1,2:b@x.org", "TEL;TYPE=CELL;X-SYNC=a^'b:123",
                        "TEL;CHARSET=UTF-8;VALUE=TEXT;PID=1.1:456", "END:VCARD"}),
                 {{"emails", L({"a@x.org", "b@x.org"})},
                  {"preferredEmail", S("b@x.org")},
                  {"phones", L({"CELL;X-SYNC=a\"b:123", ";PID=1.1:456"})}}});
    // N names its charset but FN does not, and both hold the byte FC. They still have to give the
    // same "ü".
    rows.append({"outlook 2.1 export",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "N;LANGUAGE=de;CHARSET=Windows-1252:M\xFCller;J\xFCrgen", "FN:J\xFCrgen M\xFCller",
                        "ORG:Firma GmbH", "TEL;WORK;VOICE:+49 30 1234567", "EMAIL;PREF;INTERNET:j@example.de",
                        "NOTE;ENCODING=QUOTED-PRINTABLE:Zeile eins=0D=0AZeile zwei", "REV:20240101T120000Z", "END:VCARD"}),
                 {{"family", S("M\xC3\xBCller")},
                  {"realName", S("J\xC3\xBCrgen M\xC3\xBCller")},
                  {"note", S("Zeile eins\nZeile zwei")},
                  {"preferredEmail", S("j@example.de")}}});
    // One character is three encoded bytes here, so the bytes must be collected before they are
    // decoded as UTF-8.
    rows.append({"android 2.1 export",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B;=E5=B0=8F=E6=98=8E;;;",
                        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B=E5=B0=8F=E6=98=8E", "TEL;CELL:138-0000-0000",
                        "TEL;HOME:010-1234", "END:VCARD"}),
                 {{"family", S("\xE7\x8E\x8B")},
                  {"given", S("\xE5\xB0\x8F\xE6\x98\x8E")},
                  {"realName", S("\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E")},
                  {"phones", L({"CELL:138-0000-0000", "HOME:010-1234"})}}});
    // VALUE=TEXT marks a plain number, so nothing is taken off it, and the UID is stored as it
    // stands.
    rows.append({"thunderbird 4.0 export",
                 lines({"BEGIN:VCARD", "VERSION:4.0", "FN:Ann Smith", "N:Smith;Ann;;;", "EMAIL;PREF=1:ann@example.com",
                        "TEL;TYPE=work;VALUE=TEXT:555-0100", "UID:7c3c-44ee-b8f0", "END:VCARD"}),
                 {{"realName", S("Ann Smith")}, {"uid", S("7c3c-44ee-b8f0")}, {"phones", L({"WORK:555-0100"})}}});

    // Values that must come back the same after writing
    rows.append({"tel: prefix twice", lines({"BEGIN:VCARD", "TEL:tel:tel:1;x", "END:VCARD"}),
                 {{"phones", L({":1 (x)"})}}});
    // The decoded value starts with a line break before CELL. It has to be trimmed before the type
    // is looked up, or CELL would be a custom type on the first reading.
    rows.append({"known tel type behind an escaped blank", lines({"BEGIN:VCARD", "TEL;TYPE=^nCELL,^nX-OWN:1", "EMAIL;TYPE=^npref:e", "END:VCARD"}),
                 {{"phones", L({"CELL,X-OWN:1"})}, {"preferredEmail", S("e")}}});
    // The type contains a double quote after decoding. It can't be written as it is and has to
    // become ^' again in the round trip.
    rows.append({"caret escape in an email type", lines({"BEGIN:VCARD", "EMAIL;TYPE=a^'b:e", "END:VCARD"}),
                 {{"emails", L({"e"})}}});
    rows.append({"quoted-printable line break in a photo link",
                 lines({"BEGIN:VCARD", "PHOTO;ENCODING=QUOTED-PRINTABLE:http://a=0A/b", "END:VCARD"}),
                 {{"photoUrl", S("http://a/b")}}});

    // Inputs the fuzzer found: each once came back different after writing.
    rows.append({"fuzz: bare parameter listing types",
                 lines({"BEGIN:VCARD", "EMAIL;PREice,home\":a@x.org", "END:VCARD"}),
                 {{"emails", L({"a@x.org"})}}});
    // "XLONG" has no colon and could pass for more base64. The folded line after it has to be
    // joined first; then it is the property XLONGNAME and the photo keeps its three bytes.
    rows.append({"fuzz: folded line after a base64 value",
                 lines({"BEGIN:VCARD", "VERSION:3.0", "PHOTO;ENCODING=b;TYPE=PNG:AAEC", "XLONG", " NAME:value", "END:VCARD"}),
                 {{"photoData", QByteArray("\x00\x01\x02", 3)}, {"custom", L({"XLONGNAME:value"})}}});
    // Here a real continuation, "AwQF", comes before the folded property, so both rules are needed
    // in the same value: the photo has six bytes and not three.
    rows.append({"folded line after a 2.1 base64 value",
                 lines({"BEGIN:VCARD", "VERSION:2.1", "PHOTO;ENCODING=BASE64:AAEC", "AwQF", "XLONG", " NAME:value", "END:VCARD"}),
                 {{"photoData", QByteArray("\x00\x01\x02\x03\x04\x05", 6)}, {"custom", L({"XLONGNAME:value"})}}});
    // After trimming, nothing is left of the type "^n". An empty type must not be kept, since it
    // could not be read back from the written card.
    rows.append({"fuzz: type that is only an escaped line break",
                 lines({"BEGIN:VCARD", "EMAIL;P;^n:a@x.org", "END:VCARD"}),
                 {{"emails", L({"a@x.org"})}}});
    // "D+" leaves UTF-7 in its shifted state. Each value needs a fresh decoder, or the next one
    // would start in that state; "+AOk-" is "é".
    rows.append({"fuzz: stateful charset cut off inside a value",
                 lines({"BEGIN:VCARD", "FN:Ann", "FN;CHARSET=UTF-7:D+", "NOTE;CHARSET=UTF-7:A+AOk-", "END:VCARD"}),
                 {{"realName", S("Ann")}, {"note", S("A\xC3\xA9")}}});
    // '#' stands for a NUL, which could not be part of the literal as the constructor stops there.
    // D8 00 in UTF-32 and "+2FQ-" (D854) in UTF-7 are lone surrogates and become replacement
    // characters, while D8 3D DE 00 is a proper pair and gives U+1F600.
    rows.append({"fuzz: unpaired surrogate from a utf-16 or utf-32 charset",
                 QByteArray("BEGIN:VCARD\r\nFN;CHARSET=UTF-32BE:##\xD8####A\r\nN;CHARSET=UTF-7:+2FQ-x;;;;\r\n"
                            "NOTE;CHARSET=UTF-16BE:\xD8\x3D\xDE#\r\nEND:VCARD\r\n")
                     .replace('#', '\0'),
                 {{"realName", S("\xEF\xBF\xBD" "A")}, {"family", S("\xEF\xBF\xBDx")}, {"note", S("\xF0\x9F\x98\x80")}}});
    return rows;
}

// Undoes the folding of the writer, which is CRLF and one blank, so that tests can look for whole
// lines however long they are.
QByteArray logicalText(const QByteArray &card)
{
    QByteArray unfolded = card;
    unfolded.replace("\r\n ", "");
    return unfolded;
}

} // namespace

class VCardConverterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the rows for a test by name: parse_data() runs before parse(). Renaming only
    // one of such a pair leaves the test without its rows.
    void parse_data();
    void parse();
    void roundTrip_data();
    void roundTrip();
    void severalCards();
    void rewriteKeepsLineDetails_data();
    void rewriteKeepsLineDetails();
    void write_data();
    void write();
    void phoneNumberDetails();
    void folding_data();
    void folding();
    void badInput_data();
    void badInput();
    void everyPrefixOfACard();
    void hugePhotoLine();
    void hugeFoldedNote();
    void pictureDecodesOnRequest_data();
    void pictureDecodesOnRequest();
    void preferredEmail();
};

void VCardConverterTest::parse_data()
{
    // The column names and types have to match the QFETCH lines of the test, which look them up at
    // run time.
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QVariantMap>("expected");
    for (const Row &row : parserRows())
        QTest::newRow(row.name) << row.card << row.expected;
}

void VCardConverterTest::parse()
{
    QFETCH(QByteArray, card);
    QFETCH(QVariantMap, expected);

    const QVariantMap actual = fields(VCardConverter().parseVCard(card));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // A misspelt key in the table would otherwise be compared with an invalid QVariant, which
        // would hide the real cause.
        QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
        const QVariant value = actual.value(it.key());
        QVERIFY2(value == it.value(),
                 qPrintable(it.key() + QLatin1String(": got ") + show(value) + QLatin1String(", expected ") + show(it.value())));
    }
}

void VCardConverterTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<int>("version");
    for (const Row &row : parserRows()) {
        // The prefix keeps the row names apart, as each card appears twice. The version travels as
        // an int and is cast back in roundTrip().
        QTest::addRow("3.0: %s", row.name) << row.card << int(VCardConverter::VCard30);
        QTest::addRow("4.0: %s", row.name) << row.card << int(VCardConverter::VCard40);
    }
}

void VCardConverterTest::roundTrip()
{
    QFETCH(QByteArray, card);
    QFETCH(int, version);

    const VCardConverter converter;
    const Addressee first = converter.parseVCard(card);
    const QByteArray written = converter.createVCard(first, VCardConverter::Version(version));
    QVERIFY(written.endsWith("END:VCARD\r\n"));
    // Splitting at LF leaves the CR on each line, so 75 octets give a size of 76. Once that CR is
    // chopped, any other is a stray one. The piece after the last LF is empty and has nothing to
    // chop.
    for (const QByteArray &line : written.split('\n'))
        QVERIFY2(line.size() <= 76 && !line.chopped(line.isEmpty() ? 0 : 1).contains('\r'), line.constData());
    const Addressee second = converter.parseVCard(written);
    // The comparison covers the whole entry. The maps are built only after a difference, to name
    // the field that changed.
    if (second != first) {
        const QVariantMap a = fields(first);
        const QVariantMap b = fields(second);
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            QVERIFY2(b.value(it.key()) == it.value(),
                     qPrintable(it.key() + QLatin1String(": ") + show(it.value()) + QLatin1String(" became ")
                                + show(b.value(it.key())) + QLatin1String("\n") + QString::fromUtf8(written)));
        // Reached when the entries differ in something that fields() leaves out, such as the
        // parameters of an email.
        QFAIL("entries differ in a field the table does not show");
    }
    // Writing is stable: the second card is the first, byte for byte.
    QCOMPARE(converter.createVCard(second, VCardConverter::Version(version)), written);
}

void VCardConverterTest::severalCards()
{
    // "Two" has no END and is closed by the BEGIN of "Three", whose second END closes nothing.
    // "Four" ends with the data. All four still count as cards.
    const QByteArray data = lines({"junk before", "BEGIN:VCARD", "FN:One", "END:VCARD", "BEGIN:VCARD", "FN:Two", "BEGIN:VCARD",
                                   "FN:Three", "END:VCARD", "END:VCARD", "BEGIN:VCARD", "FN:Four"});
    const Addressee::List cards = VCardConverter().parseVCards(data);
    QStringList names;
    for (const Addressee &card : cards)
        names.append(card.realName());
    QCOMPARE(names, (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")}));

    const QByteArray written = VCardConverter().createVCards(cards);
    QCOMPARE(VCardConverter().parseVCards(written), cards);

    // Each card spans its lines, from BEGIN to past END; one cut off ends where the next
    // begins or the data ends. The spans alone parse to the same cards.
    const QList<VCardConverter::Card> spans = VCardConverter().parseCards("\xEF\xBB\xBF" + data);
    QCOMPARE(spans.size(), cards.size());
    // The offsets in a span count from the start of the bytes given to parseCards(), mark
    // included, so the text has to be cut from the same bytes.
    const QByteArray withMark = "\xEF\xBB\xBF" + data;
    QStringList texts;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        QCOMPARE(spans.at(i).entry, cards.at(i));
        const QByteArray text = withMark.sliced(spans.at(i).begin, spans.at(i).end - spans.at(i).begin);
        QCOMPARE(VCardConverter().parseVCard(text), cards.at(i));
        texts.append(QString::fromLatin1(text));
    }
    // The second END after "Three" and the junk line in front lie in no span, so cutting out one
    // span leaves them in place.
    QCOMPARE(texts, (QStringList{"BEGIN:VCARD\r\nFN:One\r\nEND:VCARD\r\n", "BEGIN:VCARD\r\nFN:Two\r\n",
                                 "BEGIN:VCARD\r\nFN:Three\r\nEND:VCARD\r\n", "BEGIN:VCARD\r\nFN:Four\r\n"}));
}

void VCardConverterTest::rewriteKeepsLineDetails_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QByteArray>("without"); // the same card without the detail
    QTest::addColumn<QByteArrayList>("lines3");
    QTest::addColumn<QByteArrayList>("lines4");

    // Adds the lines that all cards here share, so a row shows only the line it is about.
    const auto card = [](std::initializer_list<const char *> content, const char *version = "VERSION:3.0") -> QByteArray {
        QByteArray out = lines({"BEGIN:VCARD", version, "FN:A"});
        for (const char *line : content)
            out += QByteArray(line) + "\r\n";
        return out + "END:VCARD\r\n";
    };

    // The comparison card lacks both the group and the IPHONE type. In 4.0 the known types are
    // written in lower case, while a type without a flag keeps its upper case.
    QTest::newRow("apple iphone number paired with its label")
        << card({"item1.TEL;type=IPHONE;type=CELL;type=VOICE:+1 408 555 0101", "item1.X-ABLabel:iPhone"})
        << card({"TEL;type=CELL;type=VOICE:+1 408 555 0101", "item1.X-ABLabel:iPhone"})
        << QByteArrayList{"item1.TEL;TYPE=VOICE,CELL,IPHONE:+1 408 555 0101", "item1.X-ABLABEL:iPhone"}
        << QByteArrayList{"item1.TEL;TYPE=voice,cell,IPHONE:+1 408 555 0101", "item1.X-ABLABEL:iPhone"};
    // WORK moves to the front on writing because flags come before custom types, just as
    // phoneText() shows them.
    QTest::newRow("tel type without a flag")
        << card({"TEL;TYPE=MAIN,X-OWN,WORK:1"}) << card({"TEL;TYPE=WORK:1"})
        << QByteArrayList{"TEL;TYPE=WORK,MAIN,X-OWN:1"} << QByteArrayList{"TEL;TYPE=work,MAIN,X-OWN:1"};
    // URI parameters have no place in a plain number, so a 3.0 card gets VALUE=uri and the "tel:"
    // form as well.
    QTest::newRow("tel uri with extension")
        << card({"TEL;VALUE=uri;TYPE=home:tel:+1-555-0100;ext=12"}, "VERSION:4.0")
        << card({"TEL;VALUE=uri;TYPE=home:tel:+1-555-0100"}, "VERSION:4.0")
        << QByteArrayList{"TEL;TYPE=HOME;VALUE=uri:tel:+1-555-0100;ext=12"}
        << QByteArrayList{"TEL;TYPE=home;VALUE=uri:tel:+1-555-0100;ext=12"};
    // The colon in the value has to be quoted again on writing, or it would end the parameters
    // early.
    QTest::newRow("tel with an x- parameter")
        << card({"TEL;TYPE=CELL;X-SYNC=\"a:b\":1"}) << card({"TEL;TYPE=CELL:1"})
        << QByteArrayList{"TEL;TYPE=CELL;X-SYNC=\"a:b\":1"} << QByteArrayList{"TEL;TYPE=cell;X-SYNC=\"a:b\":1"};
    QTest::newRow("email with an x- parameter")
        << card({"EMAIL;TYPE=INTERNET;X-CUSTOM=foo:a@x.org"}) << card({"EMAIL;TYPE=INTERNET:a@x.org"})
        << QByteArrayList{"EMAIL;TYPE=INTERNET;X-CUSTOM=foo:a@x.org"} << QByteArrayList{"EMAIL;TYPE=INTERNET;X-CUSTOM=foo:a@x.org"};
    // PREF=1 is kept as a preference and not as a parameter: 3.0 writes it as TYPE=PREF and 4.0 as
    // PREF=1. The quotes inside the label become ^' and the comma needs the outer quotes.
    QTest::newRow("email label with separators and quotes")
        << card({"EMAIL;LABEL=\"Work, ^'main^'\";PREF=1:a@x.org"}, "VERSION:4.0") << card({"EMAIL;PREF=1:a@x.org"}, "VERSION:4.0")
        << QByteArrayList{"EMAIL;TYPE=PREF;LABEL=\"Work, ^'main^'\":a@x.org"}
        << QByteArrayList{"EMAIL;PREF=1;LABEL=\"Work, ^'main^'\":a@x.org"};
    // Here the preference goes the other way: "type=pref" becomes PREF=1 in 4.0 and leaves the
    // type list, where INTERNET remains.
    QTest::newRow("apple email paired with its label")
        << card({"item1.EMAIL;type=INTERNET;type=pref:j@x.org", "item1.X-ABLabel:_$!<Other>!$_"})
        << card({"EMAIL;type=INTERNET;type=pref:j@x.org", "item1.X-ABLabel:_$!<Other>!$_"})
        << QByteArrayList{"item1.EMAIL;TYPE=INTERNET,PREF:j@x.org", "item1.X-ABLABEL:_$!<Other>!$_"}
        << QByteArrayList{"item1.EMAIL;TYPE=INTERNET;PREF=1:j@x.org"};
}

void VCardConverterTest::rewriteKeepsLineDetails()
{
    QFETCH(QByteArray, card);
    QFETCH(QByteArray, without);
    QFETCH(QByteArrayList, lines3);
    QFETCH(QByteArrayList, lines4);

    const VCardConverter converter;
    const Addressee entry = converter.parseVCard(card);
    const Addressee plain = converter.parseVCard(without);
    QCOMPARE(entry.emails(), plain.emails());
    // If equality ignored the detail, the comparison after writing would pass even when the detail
    // was lost.
    QVERIFY2(entry != plain, "the detail is not part of the entry");
    QCOMPARE(entry.preferredEmail(), plain.preferredEmail());

    for (const auto version : {VCardConverter::VCard30, VCardConverter::VCard40}) {
        const QByteArray written = converter.createVCard(entry, version);
        QByteArrayList actualLines = logicalText(written).split('\n');
        for (QByteArray &line : actualLines)
            line.chop(line.endsWith('\r') ? 1 : 0);
        // Only the listed lines have to be present; their order and the remaining lines are not
        // checked here.
        for (const QByteArray &line : version == VCardConverter::VCard30 ? lines3 : lines4)
            QVERIFY2(actualLines.contains(line), qPrintable(QString::fromUtf8("missing " + line + " in\n" + written)));
        QCOMPARE(converter.parseVCard(written), entry);
    }
}

void VCardConverterTest::write_data()
{
    QTest::addColumn<Addressee>("entry");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArrayList>("expectedLines");

    Addressee empty;
    // FN and N are written even without a name, and N always has its four separators.
    QTest::newRow("empty entry still has fn and n")
        << empty << int(VCardConverter::VCard30)
        << QByteArrayList{"BEGIN:VCARD", "VERSION:3.0", "FN:", "N:;;;;", "END:VCARD"};

    // A comma is escaped in FN but not in the additional names, where it separates list items.
    // CRLF and LF in the note both come out as one "\n".
    Addressee escapes;
    escapes.setFormattedName(QStringLiteral("Smith, Ann; \"the\" \\boss"));
    escapes.setFamilyName(QStringLiteral("Smith;Jones"));
    escapes.setAdditionalName(QStringLiteral("Philip,Paul"));
    escapes.setNote(QStringLiteral("line one\nline two\r\nline three"));
    QTest::newRow("text escapes") << escapes << int(VCardConverter::VCard30)
                                  << QByteArrayList{"FN:Smith\\, Ann\\; \"the\" \\\\boss", "N:Smith\\;Jones;;Philip,Paul;;",
                                                    "NOTE:line one\\nline two\\nline three"};

    // The same entry is written in both versions by the next two rows. The bytes 01 02 03 are
    // "AQID" in base64.
    Addressee contact;
    contact.setFormattedName(QStringLiteral("Ann"));
    contact.insertEmail(QStringLiteral("a@x.org"));
    contact.insertEmail(QStringLiteral("b@x.org"), true);
    contact.insertPhoneNumber(PhoneNumber(QStringLiteral("+1 555"), PhoneNumber::Cell | PhoneNumber::Pref));
    contact.setPhoto(Picture(QByteArray("\x01\x02\x03", 3), QStringLiteral("JPEG")));
    QTest::newRow("3.0 types and embedded photo")
        << contact << int(VCardConverter::VCard30)
        << QByteArrayList{"EMAIL:a@x.org", "EMAIL;TYPE=PREF:b@x.org", "TEL;TYPE=CELL,PREF:+1 555", "PHOTO;ENCODING=b;TYPE=JPEG:AQID"};
    QTest::newRow("4.0 pref and data uri")
        << contact << int(VCardConverter::VCard40)
        << QByteArrayList{"VERSION:4.0", "EMAIL;PREF=1:b@x.org", "TEL;TYPE=cell;PREF=1:+1 555", "PHOTO:data:image/jpeg;base64,AQID"};

    Addressee linked;
    linked.setPhoto(Picture(QStringLiteral("http://example.com/a.png")));
    VCardProperty custom(QStringLiteral("x-custom"), QStringLiteral("v"));
    // The lower-case names given here are written in upper case, while the group keeps its case.
    custom.setGroup(QStringLiteral("item1"));
    custom.addParameter(QStringLiteral("x-p"), QStringLiteral("a:b"));
    // Written cards are UTF-8, so a charset parameter would be wrong there; write() checks that
    // none appears.
    custom.addParameter(QStringLiteral("charset"), QStringLiteral("latin1"));
    linked.insertCustomProperty(custom);
    // A property named END would close the card early, and a name with a blank would not parse.
    // Both are left out of the written card.
    linked.insertCustomProperty(VCardProperty(QStringLiteral("END"), QStringLiteral("VCARD")));
    linked.insertCustomProperty(VCardProperty(QStringLiteral("BAD NAME"), QStringLiteral("x")));
    // Values from outside (an address typed by a user, a synced field) can't add lines.
    Addressee injected;
    // The line breaks have to come out as the two characters "\n", so that END:VCARD stays inside
    // the address and does not start a line.
    injected.insertEmail(QStringLiteral("a@x.org\r\nEND:VCARD\r\nBEGIN:VCARD"));
    injected.insertPhoneNumber(PhoneNumber(QStringLiteral("1\nX-EVIL:1")));
    injected.setPhoto(Picture(QStringLiteral("http://a/\r\nX-EVIL:2")));
    PhoneNumber detailed(QStringLiteral("2"));
    // In parameters a line break becomes ^n and a quote ^'. The first type also holds a colon and
    // is therefore quoted as a whole.
    detailed.setCustomTypes({QStringLiteral("a\r\nX-EVIL:3"), QStringLiteral("own\"type")});
    // Escaping works for values only. A parameter whose name has a blank or a colon is dropped, so
    // neither name appears in the expected line.
    detailed.setParameters({{QStringLiteral("X-P"), {QStringLiteral("v\nX-EVIL:4")}},
                            {QStringLiteral("BAD NAME"), {QStringLiteral("x")}},
                            {QStringLiteral("X:EVIL"), {QStringLiteral("x")}}});
    detailed.setUriParameters(QStringLiteral("ext=1\r\nX-EVIL:5"));
    injected.insertPhoneNumber(detailed);
    VCardProperty sneaky(QStringLiteral("X-NOTE"), QStringLiteral("v\r\nEND:VCARD"));
    sneaky.addParameter(QStringLiteral("X-P"), QStringLiteral("a\r\nEND:VCARD\""));
    injected.insertCustomProperty(sneaky);
    QTest::newRow("line breaks in values stay inside their line")
        << injected << int(VCardConverter::VCard30)
        << QByteArrayList{"EMAIL:a@x.org\\nEND:VCARD\\nBEGIN:VCARD", "TEL:1\\nX-EVIL:1",
                          "PHOTO;VALUE=uri:http://a/\\nX-EVIL:2", "X-NOTE;X-P=\"a^nEND:VCARD^'\":v\\nEND:VCARD",
                          "TEL;TYPE=\"A^nX-EVIL:3\",OWN^'TYPE;X-P=\"v^nX-EVIL:4\";VALUE=uri:tel:2;ext=1\\nX-EVIL:5"};

    QTest::newRow("photo link and custom properties")
        << linked << int(VCardConverter::VCard30)
        << QByteArrayList{"PHOTO;VALUE=uri:http://example.com/a.png", "item1.X-CUSTOM;X-P=\"a:b\":v", "END:VCARD"};
}

void VCardConverterTest::write()
{
    QFETCH(Addressee, entry);
    QFETCH(int, version);
    QFETCH(QByteArrayList, expectedLines);

    const QByteArray written = VCardConverter().createVCard(entry, VCardConverter::Version(version));
    QVERIFY(written.startsWith("BEGIN:VCARD\r\nVERSION:"));
    QVERIFY(written.endsWith("END:VCARD\r\n"));
    QByteArrayList actualLines = logicalText(written).split('\n');
    for (QByteArray &line : actualLines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    for (const QByteArray &line : expectedLines)
        QVERIFY2(actualLines.contains(line), qPrintable(QString::fromUtf8("missing " + line + " in\n" + written)));
    // Properties that would break the card's structure or syntax are never written.
    QCOMPARE(written.count("\nEND:VCARD"), 1);
    QVERIFY(!written.contains("\nX-EVIL"));
    QVERIFY(!written.contains("BAD NAME"));
    QVERIFY(!written.contains("CHARSET"));
    // The name is read back for all rows, which also tests the escapes in "Smith, Ann; "the"
    // \boss".
    QCOMPARE(VCardConverter().parseVCard(written).realName(), entry.realName());
}

void VCardConverterTest::phoneNumberDetails()
{
    PhoneNumber number(QStringLiteral("+1 555"), PhoneNumber::Cell);
    // A copy taken before the changes serves as the reference for equality and shows that setters
    // on one object leave the other alone.
    const PhoneNumber plain = number;

    // A group with a blank or a colon could not be read back from a line. The setter ignores it
    // and the number stays as it was.
    number.setGroup(QStringLiteral("item 1"));
    number.setGroup(QStringLiteral("a:b"));
    QVERIFY(number.group().isEmpty());
    QCOMPARE(number, plain);
    number.setGroup(QStringLiteral("item1"));
    QCOMPARE(number.group(), QStringLiteral("item1"));
    QVERIFY(number != plain);
    QVERIFY(plain.group().isEmpty()); // the copy did not change with it

    // Of the five names two remain, in upper case. The empty one goes, "home" because it is a
    // known type with a flag, and "a,b" because the comma would split it in two.
    number.setCustomTypes({QStringLiteral("iPhone"), QStringLiteral(""), QStringLiteral("home"), QStringLiteral("a,b"),
                           QStringLiteral("x-own")});
    QCOMPARE(number.customTypes(), (QStringList{QStringLiteral("IPHONE"), QStringLiteral("X-OWN")}));

    // TYPE, PREF and VALUE are refused here, since types, preference and URI form are held
    // elsewhere. A second copy of them could contradict the flags, and type() is indeed still just
    // Cell. Empty values are dropped from the list.
    number.setParameters({{QStringLiteral("x-sync"), {QStringLiteral("1"), QString()}},
                          {QStringLiteral("type"), {QStringLiteral("work")}},
                          {QStringLiteral("Pref"), {QStringLiteral("1")}},
                          {QStringLiteral("VALUE"), {QStringLiteral("uri")}}});
    QCOMPARE(number.parameters(), (VCardProperty::Parameters{{QStringLiteral("X-SYNC"), {QStringLiteral("1")}}}));
    QCOMPARE(number.type(), PhoneNumber::Types(PhoneNumber::Cell));

    // Cleared details make the number equal to one that never had them.
    number.setGroup(QString());
    number.setCustomTypes({});
    number.setParameters({});
    number.setUriParameters(QStringLiteral("ext=1"));
    QVERIFY(number != plain);
    number.setUriParameters(QString());
    QCOMPARE(number, plain);

    // A ';' in the number can't go into a "tel:" URI: written plain, the number survives.
    PhoneNumber odd(QStringLiteral("1;2"));
    odd.setUriParameters(QStringLiteral("ext=3"));
    Addressee entry;
    entry.insertPhoneNumber(odd);
    // Has to be set before the call that prints the warning. The test also fails if the warning
    // does not come, so dropping the URI parameters can't happen silently.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("URI parameters")));
    const Addressee back = VCardConverter().parseVCard(VCardConverter().createVCard(entry));
    QCOMPARE(back.phoneNumbers().value(0).number(), QStringLiteral("1;2"));
}

void VCardConverterTest::folding_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("ascii") << QString(200, u'a');
    // 240 octets of two each. After "FN:<" there is room for 71 more, which is 35 characters and
    // half of another, so that one has to move to the next line.
    QTest::newRow("two-byte characters") << QString(120, QChar(0xE9));
    // The single "x" shifts the three-byte characters, so that the limit falls at another place
    // within a character than without it.
    QTest::newRow("three-byte characters at odd offsets") << QStringLiteral("x") + QString(90, QChar(0x20AC));
    QTest::newRow("four-byte characters") << QString::fromUtf8(QByteArray("xy") + QByteArray("\xF0\x9F\x98\x80").repeated(60));
    // The text has blanks on both sides of the fold. The reader must remove only the one that the
    // fold added, or the count of 300 would shrink.
    QTest::newRow("blanks at the fold") << QString(300, u' ') + u'z';
}

void VCardConverterTest::folding()
{
    QFETCH(QString, name);

    Addressee entry;
    // The brackets give the name a visible character at both ends and shift it by one octet
    // against the prefix. The note has the same text without them, so its blanks stand right after
    // the colon.
    entry.setFormattedName(u'<' + name + u'>');
    entry.setNote(name);
    const QByteArray written = VCardConverter().createVCard(entry);
    for (const QByteArray &line : written.split('\n')) {
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
        // A fresh decoder for each line: if a character were cut, its first half would be followed
        // by the CR and its second half would start without a lead byte, and both count as errors.
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder converts only when its result is turned into a string, so hasError() says
        // nothing before this assignment.
        const QString decoded = utf8(line);
        Q_UNUSED(decoded);
        QVERIFY2(!utf8.hasError(), "a line ends inside a UTF-8 sequence");
    }
    const Addressee back = VCardConverter().parseVCard(written);
    QCOMPARE(back.realName(), u'<' + name + u'>');
    QCOMPARE(back.note(), name);
}

void VCardConverterTest::badInput_data()
{
    QTest::addColumn<QByteArray>("data");

    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    QRandomGenerator random(4711);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    for (char &c : noise)
        c = char(random.bounded(256));
    const QByteArray card = lines({"BEGIN:VCARD", "VERSION:3.0", "FN:Ann", "EMAIL;TYPE=pref:a@x.org", "END:VCARD"});

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only line ends") << QByteArray("\r\n\n\r\r\n");
    QTest::newRow("random bytes") << noise;
    QTest::newRow("random bytes in a card") << "BEGIN:VCARD\r\n" + noise + "\r\nEND:VCARD\r\n";
    // '#' is replaced by NUL afterwards, since the literal itself would end at the first one.
    QTest::newRow("nul bytes") << QByteArray("BEGIN:VCARD\r\nFN:#A#\r\n#\r\nEND:VCARD#").replace('#', '\0');
    QTest::newRow("only begin") << QByteArray("BEGIN:VCARD");
    // Continuation lines with no line before them to be joined to.
    QTest::newRow("only a fold") << QByteArray(" \r\n\t\r\n ");
    QTest::newRow("cut inside a parameter") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;TYPE=\"pre");
    QTest::newRow("cut inside a soft break") << QByteArray("BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=");
    QTest::newRow("cut inside a base64 photo") << QByteArray("BEGIN:VCARD\r\nPHOTO;ENCODING=BASE64:\r\nAAEC\r\nAw");
    // This row and the next ones are about time as much as about results: work that starts again
    // from the front at each separator, quote or fold would grow with the square of the million.
    QTest::newRow("a million separators") << "BEGIN:VCARD\r\nX" + QByteArray(1000000, ';') + ":v\r\nEND:VCARD";
    QTest::newRow("a million quotes") << "BEGIN:VCARD\r\nX;P=" + QByteArray(1000000, '"') + "\r\nEND:VCARD";
    QTest::newRow("a million soft breaks") << "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=" + QByteArray("\r\n=").repeated(1000000);
    // There is no END here, so the card is also cut off while it is being unfolded.
    QTest::newRow("a million folds") << "BEGIN:VCARD\r\nNOTE:" + QByteArray("\r\n x").repeated(1000000);
    QTest::newRow("a hundred thousand cards") << card.repeated(100000);
}

void VCardConverterTest::badInput()
{
    QFETCH(QByteArray, data);

    const VCardConverter converter;
    const Addressee::List cards = converter.parseVCards(data);
    const Addressee first = converter.parseVCard(data);
    // parseVCard() has to agree with the list: it gives the first card, or an empty entry if there
    // is none.
    QCOMPARE(first, cards.isEmpty() ? Addressee() : cards.constFirst());
    // Whatever was read from damaged data must be something the writer can express, so the entry
    // survives being written and parsed.
    QCOMPARE(converter.parseVCard(converter.createVCard(first)), first);
}

void VCardConverterTest::everyPrefixOfACard()
{
    // A file cut off anywhere: at each byte the parser gives what was read, and that
    // survives writing.
    const QByteArray card = lines({"BEGIN:VCARD", "VERSION:2.1", "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BC;A=",
                                   "nn", "TEL;HOME;PREF:1", "PHOTO;ENCODING=BASE64;TYPE=PNG:", " AAECAwQF", "", "EMAIL;X=\"q:r\":e@x",
                                   "END:VCARD"});
    const VCardConverter converter;
    // Runs from the empty array up to and including the whole card, so the cuts fall inside the
    // encoded name, the quoted parameter and the base64 lines too.
    for (qsizetype n = 0; n <= card.size(); ++n) {
        const Addressee entry = converter.parseVCard(card.left(n));
        QCOMPARE(converter.parseVCard(converter.createVCard(entry)), entry);
    }
    // The soft break joins "A" and "nn". This also shows that the loop worked on a card with
    // content and did not just compare empty entries.
    QCOMPARE(converter.parseVCard(card).givenName(), QStringLiteral("Ann"));
}

void VCardConverterTest::hugePhotoLine()
{
    // 20 MB of base64 in one line, and the same folded as 3.0 writers fold it.
    QByteArray image(15 * 1024 * 1024, Qt::Uninitialized);
    // 7 and 256 have no common factor, so all 256 byte values occur before the pattern repeats.
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    const QByteArray base64 = image.toBase64();
    QCOMPARE_GE(base64.size(), 20 * 1000 * 1000);
    QByteArray folded;
    // The first piece also starts with a line break, so the PHOTO line itself has an empty value
    // and all the data is on folded lines.
    for (qsizetype i = 0; i < base64.size(); i += 74)
        folded += "\r\n " + base64.mid(i, 74);

    const VCardConverter converter;
    for (const QByteArray &value : {base64, folded}) {
        const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + value + "\r\nEND:VCARD\r\n";
        const Addressee entry = converter.parseVCard(card);
        QCOMPARE(entry.realName(), QStringLiteral("Big"));
        QCOMPARE(entry.photo().rawData().size(), image.size());
        // A plain check of the whole content: the size alone would not notice bytes that were
        // swapped or decoded wrongly at a fold.
        QVERIFY(entry.photo().rawData() == image);
        QVERIFY(entry.photo().data().isNull()); // the bytes are no image, and that is no error
    }
}

void VCardConverterTest::hugeFoldedNote()
{
    // A 50 MB card: one text value folded over 700,000 lines, as a writer would fold it.
    const QByteArray chunk = QByteArray("0123456789abcdefghijklmnopqrstuvwxyz\\,").repeated(2);
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big\r\nNOTE:";
    // A chunk is 76 octets and its fold 3 more, so 50,000,000 / 79 gives 632,911 chunks.
    const int lineCount = 50 * 1000 * 1000 / (chunk.size() + 3);
    // Reserved up front, so the 50 MB are not copied again and again while the card grows.
    card.reserve(50 * 1000 * 1000 + 100);
    for (int i = 0; i < lineCount; ++i)
        card += chunk + "\r\n ";
    card += "end\r\nEMAIL:a@x.org\r\nEND:VCARD\r\n";
    QCOMPARE_GE(card.size(), 49 * 1000 * 1000);

    const Addressee entry = VCardConverter().parseVCard(card);
    // Each chunk has two escaped commas and loses two backslashes, which leaves 74 characters; the
    // 3 are for "end". That makes 632,911 * 74 + 3 = 46,835,417.
    QCOMPARE(entry.note().size(), qsizetype(lineCount) * (chunk.size() - 2) + 3);
    // The seam between the last chunk and "end" shows that the fold left no blank and that the
    // comma was unescaped.
    QVERIFY(entry.note().endsWith(QLatin1String("xyz,end")));
    QCOMPARE(entry.emails(), QStringList{QStringLiteral("a@x.org")});
}

void VCardConverterTest::pictureDecodesOnRequest_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("linePrefix");
    QTest::addColumn<QSize>("size");

    const QByteArray png = pngBytes(QSize(17, 9), QImage::Format_ARGB32, "PNG");
    const QByteArray jpeg = pngBytes(QSize(32, 24), QImage::Format_RGB32, "JPEG");
    // Guards against an image format that can't be written on this system: without bytes the rows
    // would test nothing.
    QVERIFY(!png.isEmpty() && !jpeg.isEmpty());
    QTest::newRow("3.0 png") << png << QByteArray("PHOTO;ENCODING=b;TYPE=PNG:") << QSize(17, 9);
    QTest::newRow("3.0 jpeg") << jpeg << QByteArray("PHOTO;ENCODING=b;TYPE=JPEG:") << QSize(32, 24);
    // The declared type is wrong on purpose. Decoding has to go by the bytes, so the size of the
    // JPEG must still come out.
    QTest::newRow("jpeg declared as png") << jpeg << QByteArray("PHOTO;ENCODING=b;TYPE=PNG:") << QSize(32, 24);
    QTest::newRow("4.0 data uri") << png << QByteArray("PHOTO:data:image/png;base64,") << QSize(17, 9);
}

void VCardConverterTest::pictureDecodesOnRequest()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, linePrefix);
    QFETCH(QSize, size);

    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n" + linePrefix + file.toBase64() + "\r\nEND:VCARD\r\n";
    const Addressee entry = VCardConverter().parseVCard(card);
    const Picture photo = entry.photo();
    QVERIFY(photo.isIntern());
    QCOMPARE(photo.rawData(), file); // kept encoded
    // The image is made from the kept bytes at this point, and its size proves that the right
    // decoder read them.
    QCOMPARE(photo.data().size(), size);

    // Equality goes by the bytes and the type, so a picture made from the file equals the parsed
    // one, and one more byte at the end makes it different.
    Picture copy(file, photo.type());
    QCOMPARE(copy, photo);
    copy.setRawData(file + "x", photo.type());
    QVERIFY(copy != photo);
    // A picture that is only a link has no bytes to decode, so data() gives a null image.
    QVERIFY(Picture(QStringLiteral("http://example.com/a.png")).data().isNull());
}

void VCardConverterTest::preferredEmail()
{
    Addressee entry;
    QCOMPARE(entry.preferredEmail(), QString());
    QVERIFY(entry.isEmpty());
    entry.insertEmail(QStringLiteral("a@x.org"));
    entry.insertEmail(QStringLiteral("b@x.org"));
    QCOMPARE(entry.preferredEmail(), QStringLiteral("a@x.org"));
    // The address is already there, so it is not added a second time; the call only makes it the
    // preferred one.
    entry.insertEmail(QStringLiteral("b@x.org"), true);
    QCOMPARE(entry.emails(), (QStringList{QStringLiteral("a@x.org"), QStringLiteral("b@x.org")}));
    QCOMPARE(entry.preferredEmail(), QStringLiteral("b@x.org"));
    entry.insertEmail(QStringLiteral("c@x.org"), true);
    QCOMPARE(entry.preferredEmail(), QStringLiteral("c@x.org"));
    entry.removeEmail(QStringLiteral("c@x.org"));
    QCOMPARE(entry.preferredEmail(), QStringLiteral("a@x.org"));

    // Changing the entry must not reach a copy taken earlier, so the copy still has no name.
    const Addressee copy = entry;
    entry.setFormattedName(QStringLiteral("changed"));
    QVERIFY(copy != entry);
    QVERIFY(copy.realName().isEmpty());
}

// No GUI application is created; QImage reads and writes image data without one.
QTEST_GUILESS_MAIN(VCardConverterTest)
#include "tst_vcardconverter.moc"
