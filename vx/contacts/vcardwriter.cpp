// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardwriter_p.h"
#include "addressee_p.h"
#include "vcardsyntax_p.h"
#include "vxcontactslogging_p.h"

namespace VxContacts
{
namespace
{
constexpr qsizetype maxLineOctets = 75;

enum EscapeFlag {
    EscapeComma = 0x1,
    EscapeSemicolon = 0x2,
};

//! Backslash escapes of a text value; line breaks of any kind become "\n".
QString escaped(const QString &text, int flags = EscapeComma | EscapeSemicolon)
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\\':
            out.append(QLatin1String("\\\\"));
            break;
        case u'\r':
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            Q_FALLTHROUGH();
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u',':
            out.append((flags & EscapeComma) ? QLatin1String("\\,") : QLatin1String(","));
            break;
        case u';':
            out.append((flags & EscapeSemicolon) ? QLatin1String("\\;") : QLatin1String(";"));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

//! A value that must not hold line breaks but has no escapes of its own (URIs, custom values).
QString withoutLineBreaks(const QString &text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    out.replace(u'\r', QLatin1String("\\n"));
    out.replace(u'\n', QLatin1String("\\n"));
    return out;
}

/*!
    Builds one content line and appends it to the card folded at 75 octets: each
    continuation starts with a blank, and no UTF-8 sequence is cut in two.
*/
class LineBuilder
{
public:
    explicit LineBuilder(QByteArray &out)
        : m_out(out)
    {
    }

    LineBuilder &start(const QString &group, const QString &name)
    {
        m_line.clear();
        if (!group.isEmpty()) {
            m_line += group.toLatin1();
            m_line += '.';
        }
        m_line += name.toLatin1();
        return *this;
    }

    LineBuilder &start(const char *name)
    {
        m_line.clear();
        m_line += name;
        return *this;
    }

    //! A line of an EMAIL or TEL entry, with the group it was read with when it has a valid one.
    LineBuilder &start(const VCardLineExtras *extras, const char *name)
    {
        m_line.clear();
        if (extras && !extras->group.isEmpty()) {
            if (VCardSyntax::isValidName(extras->group, true)) {
                m_line += extras->group.toLatin1();
                m_line += '.';
            } else {
                qCWarning(lcVxContacts) << "writing" << name << "without its invalid group" << extras->group;
            }
        }
        m_line += name;
        return *this;
    }

    LineBuilder &param(const char *name, const QByteArray &values)
    {
        m_line += ';';
        m_line += name;
        m_line += '=';
        m_line += values;
        return *this;
    }

    LineBuilder &param(const QString &name, const QStringList &values)
    {
        QByteArray joined;
        for (const QString &value : values) {
            if (value.isEmpty())
                continue;
            if (!joined.isEmpty())
                joined += ',';
            joined += VCardSyntax::encodeParameterValue(value).toUtf8();
        }
        if (joined.isEmpty())
            return *this;
        m_line += ';';
        m_line += name.toLatin1();
        m_line += '=';
        m_line += joined;
        return *this;
    }

    //! Parameters already in written form ("TYPE=HOME;X-A=1").
    LineBuilder &parameters(const QString &written)
    {
        if (!written.isEmpty()) {
            m_line += ';';
            m_line += written.toUtf8();
        }
        return *this;
    }

    void finish(const QString &value) { finish(value.toUtf8()); }

    void finish(const QByteArray &value)
    {
        m_line += ':';
        m_line += value;
        appendFolded();
    }

    //! Appends a line of the card with a value that is already text ("BEGIN:VCARD").
    void raw(const char *line)
    {
        m_out += line;
        m_out += "\r\n";
    }

private:
    void appendFolded()
    {
        const char *data = m_line.constData();
        const qsizetype size = m_line.size();
        m_out.reserve(m_out.size() + size + size / 70 * 3 + 2);
        qsizetype pos = 0;
        qsizetype room = maxLineOctets;
        while (size - pos > room) {
            qsizetype cut = pos + room;
            // Back up to the start of the UTF-8 sequence the cut would split.
            while (cut > pos && (uchar(data[cut]) & 0xC0) == 0x80)
                --cut;
            if (cut == pos)
                cut = pos + room;
            m_out.append(data + pos, cut - pos);
            m_out += "\r\n ";
            pos = cut;
            room = maxLineOctets - 1;
        }
        m_out.append(data + pos, size - pos);
        m_out += "\r\n";
    }

    QByteArray &m_out;
    QByteArray m_line;
};

QString imageSubtype(const QString &type)
{
    for (QChar c : type) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == '+' || u == '-' || u == '.';
        if (!ok)
            return QString();
    }
    return type.toLower();
}

QByteArray telTypes(PhoneNumber::Types types, const VCardLineExtras *extras, bool v4)
{
    static constexpr PhoneNumber::Type order[] = {
        PhoneNumber::Home,  PhoneNumber::Work,  PhoneNumber::Msg,   PhoneNumber::Voice,
        PhoneNumber::Fax,   PhoneNumber::Cell,  PhoneNumber::Video, PhoneNumber::Bbs,
        PhoneNumber::Modem, PhoneNumber::Car,   PhoneNumber::Isdn,  PhoneNumber::Pcs,
        PhoneNumber::Pager, PhoneNumber::Text,  PhoneNumber::TextPhone, PhoneNumber::Pref,
    };
    QByteArray joined;
    for (PhoneNumber::Type type : order) {
        if (!types.testFlag(type) || (v4 && type == PhoneNumber::Pref))
            continue;
        if (!joined.isEmpty())
            joined += ',';
        const QByteArray name = PhoneNumber::typeName(type).toLatin1();
        joined += v4 ? name.toLower() : name;
    }
    if (extras) {
        for (const QString &type : extras->types) {
            // A comma would split the value; the setter refuses those, the reader never makes them.
            if (type.isEmpty() || type.contains(u','))
                continue;
            if (!joined.isEmpty())
                joined += ',';
            joined += VCardSyntax::encodeParameterValue(type).toUtf8();
        }
    }
    return joined;
}

} // namespace

const AddresseePrivate *VCardWriter::dataOf(const Addressee &addressee)
{
    return addressee.d.constData();
}

const VCardLineExtras *VCardWriter::extrasOf(const PhoneNumber &number)
{
    return number.d.constData();
}

void VCardWriter::write(const Addressee &addressee, VCardConverter::Version version, QByteArray &out)
{
    const AddresseePrivate *d = dataOf(addressee);
    const bool v4 = version == VCardConverter::VCard40;
    LineBuilder line(out);

    line.raw("BEGIN:VCARD");
    line.raw(v4 ? "VERSION:4.0" : "VERSION:3.0");

    // FN and N are mandatory; without a formatted name FN stays empty rather than being
    // made up, so that reading the card again gives the same entry.
    line.start("FN").finish(escaped(d->formattedName));
    const int nameFlags = EscapeSemicolon; // commas separate the values of a component
    line.start("N").finish(escaped(d->text(AddresseePrivate::FamilyName), nameFlags) + u';' + escaped(d->text(AddresseePrivate::GivenName), nameFlags) + u';'
                           + escaped(d->text(AddresseePrivate::AdditionalName), nameFlags) + u';' + escaped(d->text(AddresseePrivate::Prefix), nameFlags) + u';'
                           + escaped(d->text(AddresseePrivate::Suffix), nameFlags));
    if (!d->text(AddresseePrivate::NickName).isEmpty())
        line.start("NICKNAME").finish(escaped(d->text(AddresseePrivate::NickName), nameFlags));
    if (!d->text(AddresseePrivate::Organization).isEmpty() || !d->organizationalUnits.isEmpty()) {
        QString org = escaped(d->text(AddresseePrivate::Organization));
        for (const QString &unit : d->organizationalUnits)
            org += u';' + escaped(unit);
        line.start("ORG").finish(org);
    }
    if (!d->text(AddresseePrivate::Uid).isEmpty())
        line.start("UID").finish(escaped(d->text(AddresseePrivate::Uid)));

    for (const PhoneNumber &number : d->phoneNumbers) {
        if (number.number().isEmpty())
            continue;
        const VCardLineExtras *extras = extrasOf(number);
        line.start(extras, "TEL");
        const QByteArray types = telTypes(number.type(), extras, v4);
        if (!types.isEmpty())
            line.param("TYPE", types);
        if (v4 && number.isPreferred())
            line.param("PREF", "1");
        if (extras)
            line.parameters(extras->parameters);
        // URI parameters follow the number in a "tel:" URI; a ';' in the number itself
        // would move part of it into them when read again.
        const bool asUri = extras && !extras->uriParameters.isEmpty();
        if (asUri && !number.number().contains(u';')) {
            line.param("VALUE", "uri");
            line.finish(escaped(QLatin1String("tel:") + number.number() + u';' + extras->uriParameters, 0));
        } else {
            if (asUri)
                qCWarning(lcVxContacts) << "dropping the URI parameters of" << number.number() << "as it holds a ';'";
            line.finish(escaped(number.number(), 0));
        }
    }

    for (const EmailEntry &email : d->emails) {
        if (email.address.isEmpty())
            continue;
        const VCardLineExtras *extras = email.extras.constData();
        line.start(extras, "EMAIL");
        QStringList types = email.types;
        if (email.preferred && !v4)
            types.append(QStringLiteral("PREF"));
        line.param(QStringLiteral("TYPE"), types);
        if (email.preferred && v4)
            line.param("PREF", "1");
        if (extras)
            line.parameters(extras->parameters);
        line.finish(escaped(email.address));
    }

    if (!d->text(AddresseePrivate::Note).isEmpty())
        line.start("NOTE").finish(escaped(d->text(AddresseePrivate::Note)));

    const Picture &photo = d->photo;
    if (!photo.isEmpty()) {
        line.start("PHOTO");
        // 4.0 names the format as a media type. A format that is no media subtype (a
        // reader keeps "TYPE=a\b" as it is) still goes into MEDIATYPE, as an encoded
        // parameter value, so that it is not lost.
        const QString subtype = v4 ? imageSubtype(photo.type()) : QString();
        if (v4 && subtype.isEmpty() && !photo.type().isEmpty())
            line.param(QStringLiteral("MEDIATYPE"), QStringList{QLatin1String("image/") + photo.type()});
        if (photo.isIntern()) {
            if (v4) {
                line.finish(QByteArray("data:image/" + subtype.toLatin1() + ";base64," + photo.rawData().toBase64()));
            } else {
                line.param("ENCODING", "b");
                line.param(QStringLiteral("TYPE"), QStringList{photo.type()});
                line.finish(photo.rawData().toBase64());
            }
        } else {
            if (v4) {
                if (!subtype.isEmpty())
                    line.param("MEDIATYPE", QByteArray("image/" + subtype.toLatin1()));
            } else {
                line.param("VALUE", "uri");
                line.param(QStringLiteral("TYPE"), QStringList{photo.type()});
            }
            line.finish(withoutLineBreaks(photo.url()));
        }
    }

    for (qsizetype i = 0; i < d->customCount(); ++i) {
        const QString name = d->customPart(i, AddresseePrivate::CustomName).toString();
        const QString group = d->customPart(i, AddresseePrivate::CustomGroup).toString();
        const QString parameters = d->customPart(i, AddresseePrivate::CustomParameters).toString();
        // The structure lines are the writer's own; names that can't be written are skipped.
        if (!VCardSyntax::isValidName(name) || (!group.isEmpty() && !VCardSyntax::isValidName(group, true))
            || name == QLatin1String("BEGIN") || name == QLatin1String("END") || name == QLatin1String("VERSION"))
            continue;
        line.start(group, name);
        if (parameters.contains(QLatin1String("CHARSET=")) || parameters.contains(QLatin1String("ENCODING="))) {
            // Values are written as UTF-8 text; of the transfer encodings only base64 is kept.
            VCardProperty::Parameters params = VCardSyntax::parseParameters(parameters);
            params.remove(QStringLiteral("CHARSET"));
            const auto encoding = params.find(QStringLiteral("ENCODING"));
            if (encoding != params.end())
                *encoding = encoding->contains(QStringLiteral("b"), Qt::CaseInsensitive) ? QStringList{QStringLiteral("b")} : QStringList();
            line.parameters(VCardSyntax::formatParameters(params));
        } else {
            line.parameters(parameters);
        }
        line.finish(withoutLineBreaks(d->customPart(i, AddresseePrivate::CustomValue).toString()));
    }

    line.raw("END:VCARD");
}

} // namespace VxContacts
