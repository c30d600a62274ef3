// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardparser_p.h"
#include "addressee_p.h"
#include "vcardcontentline_p.h"
#include "vcardlinereader_p.h"
#include "vcardsyntax_p.h"
#include "vcardtextdecoder_p.h"
#include "vcardvaluedecoders_p.h"
#include "vxcontactslogging_p.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <optional>

namespace VxContacts
{
using namespace VCardSyntax;
using namespace VCardLexer;
using namespace VCardValue;

namespace
{
// Names that almost every card repeats share one static string instead of allocating
// one per line: QStringLiteral data lives in the library's read-only segment.
QString knownName(QByteArrayView upper)
{
    static const QString names[] = {
        QStringLiteral("ADR"),       QStringLiteral("BDAY"),       QStringLiteral("URL"),
        QStringLiteral("TITLE"),     QStringLiteral("ROLE"),       QStringLiteral("CATEGORIES"),
        QStringLiteral("REV"),       QStringLiteral("PRODID"),     QStringLiteral("LABEL"),
        QStringLiteral("X-ABLABEL"), QStringLiteral("X-ABUID"),    QStringLiteral("IMPP"),
        QStringLiteral("GEO"),       QStringLiteral("TZ"),         QStringLiteral("LOGO"),
        QStringLiteral("SOUND"),     QStringLiteral("KEY"),        QStringLiteral("MAILER"),
        QStringLiteral("CLASS"),     QStringLiteral("SORT-STRING"), QStringLiteral("ANNIVERSARY"),
        QStringLiteral("GENDER"),    QStringLiteral("LANG"),       QStringLiteral("KIND"),
        QStringLiteral("RELATED"),   QStringLiteral("MEMBER"),     QStringLiteral("SOURCE"),
        QStringLiteral("X-ABDATE"),  QStringLiteral("X-ABRELATEDNAMES"), QStringLiteral("X-PHONETIC-FIRST-NAME"),
        QStringLiteral("X-PHONETIC-LAST-NAME"), QStringLiteral("X-ANDROID-CUSTOM"), QStringLiteral("X-ABSHOWAS"),
        QStringLiteral("TYPE"),      QStringLiteral("VALUE"),      QStringLiteral("PREF"),
        QStringLiteral("LANGUAGE"),  QStringLiteral("ALTID"),      QStringLiteral("PID"),
        QStringLiteral("INTERNET"),  QStringLiteral("HOME"),       QStringLiteral("WORK"),
        QStringLiteral("OTHER"),     QStringLiteral("X-INTERNET"), QStringLiteral("MEDIATYPE"),
        QStringLiteral("SORT-AS"),   QStringLiteral("CALSCALE"),   QStringLiteral("ENCODING"),
    };
    for (const QString &name : names) {
        if (name.size() == upper.size() && QLatin1String(upper) == name)
            return name;
    }
    return QString::fromLatin1(upper);
}

// An ASCII token in upper case, shared with knownName() when it is a common one.
QString upperToken(QByteArrayView token)
{
    QVarLengthArray<char, 64> upper(token.size());
    for (qsizetype i = 0; i < token.size(); ++i)
        upper[i] = toUpperAscii(token[i]);
    return knownName(QByteArrayView(upper.constData(), upper.size()));
}

/*!
    A vCard 4.0 "tel:" URI gives the number before its URI parameters; those (";ext=12"
    and the like) go to \a uriParameters, without the ';', to be written back. Repeated
    prefixes are stripped so the result is stable; only the first can hold parameters,
    as the number is cut at the first ';'.
*/
QString normalizedTel(QString number, QString &uriParameters)
{
    number = number.trimmed();
    while (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
        number.remove(0, 4);
        const qsizetype semicolon = number.indexOf(u';');
        if (semicolon >= 0) {
            uriParameters = number.sliced(semicolon + 1);
            number.truncate(semicolon);
        }
        number = number.trimmed();
    }
    return number;
}

/*!
    The type lists that nearly every EMAIL line carries, shared instead of stored once per
    address: in a large address book those small lists add up to a good part of a
    contact's memory.
*/
void shareCommonTypes(QStringList &types)
{
    static const QStringList common[] = {
        {QStringLiteral("INTERNET")},
        {QStringLiteral("HOME")},
        {QStringLiteral("WORK")},
        {QStringLiteral("OTHER")},
        {QStringLiteral("INTERNET"), QStringLiteral("HOME")},
        {QStringLiteral("INTERNET"), QStringLiteral("WORK")},
        {QStringLiteral("INTERNET"), QStringLiteral("OTHER")},
        {QStringLiteral("HOME"), QStringLiteral("INTERNET")},
        {QStringLiteral("WORK"), QStringLiteral("INTERNET")},
    };
    if (types.isEmpty() || types.size() > 2)
        return;
    for (const QStringList &list : common) {
        if (list == types) {
            types = list;
            return;
        }
    }
}

class CardBuilder
{
public:
    explicit CardBuilder(VCardTextDecoder &decoder)
        : m_decoder(decoder)
        , m_d(VCardParser::dataOf(m_addressee))
    {
    }

    Addressee finish()
    {
        // The preferred address is the one with the lowest rank; the first on a tie.
        qsizetype best = -1;
        for (qsizetype i = 0; i < m_emailRanks.size(); ++i) {
            if (m_emailRanks[i] > 0 && (best < 0 || m_emailRanks[i] < m_emailRanks[best]))
                best = i;
        }
        if (best >= 0)
            m_d->emails[best].preferred = true;
        // The entry is kept for long, often by the ten thousand: no spare capacity.
        m_d->emails.squeeze();
        m_d->phoneNumbers.squeeze();
        // Texts and custom properties go into the entry's one block of texts.
        QVarLengthArray<QStringView, AddresseePrivate::TextCount + 16 * AddresseePrivate::CustomPartCount> texts;
        const qsizetype used = m_custom.isEmpty() ? lastUsedText() + 1 : qsizetype(AddresseePrivate::TextCount);
        for (qsizetype i = 0; i < used; ++i)
            texts.append(m_texts[i]);
        for (const CustomLine &custom : m_custom) {
            texts.append(custom.group);
            texts.append(custom.name);
            texts.append(custom.parameters);
            texts.append(custom.value);
        }
        m_d->texts.assign(texts.constData(), texts.size());
        return m_addressee;
    }

    void add(const VCardContentLine &line)
    {
        if (line.isNamed("VERSION")) {
            m_legacy = line.value.trimmed().startsWith("2.");
        } else if (line.isNamed("FN")) {
            setOnce(m_d->formattedName, unescaped(text(line), m_legacy).trimmed(), line);
        } else if (line.isNamed("N")) {
            addName(line);
        } else if (line.isNamed("NICKNAME")) {
            setOnce(m_texts[AddresseePrivate::NickName], unescaped(text(line), m_legacy).trimmed(), line);
        } else if (line.isNamed("ORG")) {
            addOrganization(line);
        } else if (line.isNamed("NOTE")) {
            setOnce(m_texts[AddresseePrivate::Note], unescaped(text(line), m_legacy), line);
        } else if (line.isNamed("UID")) {
            setOnce(m_texts[AddresseePrivate::Uid], unescaped(text(line), m_legacy).trimmed(), line);
        } else if (line.isNamed("EMAIL")) {
            addEmail(line);
        } else if (line.isNamed("TEL")) {
            addPhoneNumber(line);
        } else if (line.isNamed("PHOTO")) {
            addPhoto(line);
        } else {
            addCustom(line);
        }
    }

private:
    QString text(const VCardContentLine &line)
    {
        QString result;
        if (line.encoding == VCardEncoding::QuotedPrintable)
            result = m_decoder.decode(decodeQuotedPrintable(line.value), line.charset, m_legacy);
        else if (line.encoding == VCardEncoding::Base64)
            result = m_decoder.decode(decodeBase64(line.value), line.charset, m_legacy);
        else
            result = m_decoder.decode(line.value, line.charset, m_legacy);
        normalizeNewlines(result);
        return result;
    }

    QString paramText(QByteArrayView value)
    {
        QString result = decodeCaret(m_decoder.decode(value, QByteArrayView(), m_legacy));
        normalizeNewlines(result);
        return result.trimmed();
    }

    //! The values of TYPE, bare vCard 2.1 parameters included.
    template<typename Fn>
    void forEachType(const VCardContentLine &line, Fn fn)
    {
        for (const VCardParam &param : line.params) {
            if ((param.name.isEmpty() && !isBareEncoding(param.value)) || equalsWord(param.name, "TYPE")) {
                // vCard 4.0 writes TYPE="work,voice": a quoted list is still a list.
                for (QByteArrayView rest = param.value;;) {
                    const qsizetype comma = rest.indexOf(',');
                    const QByteArrayView one = (comma < 0 ? rest : rest.first(comma)).trimmed();
                    if (!one.isEmpty())
                        fn(one);
                    if (comma < 0)
                        break;
                    rest = rest.sliced(comma + 1);
                }
            }
        }
    }

    template<std::size_t N>
    const VCardParam *findParam(const VCardContentLine &line, const char (&upperName)[N]) const
    {
        for (const VCardParam &param : line.params) {
            if (equalsWord(param.name, upperName))
                return &param;
        }
        return nullptr;
    }

    /*!
        The first non-empty occurrence of a single-valued property fills the field; any
        later one is kept as a custom property, so that it is written out again.
    */
    bool setOnce(QString &field, const QString &value, const VCardContentLine &line)
    {
        if (value.isEmpty())
            return false;
        if (!field.isEmpty()) {
            addCustom(line);
            return false;
        }
        field = value;
        return true;
    }

    qsizetype lastUsedText() const
    {
        qsizetype last = AddresseePrivate::TextCount - 1;
        while (last >= 0 && m_texts[last].isEmpty())
            --last;
        return last;
    }

    void addName(const VCardContentLine &line)
    {
        QStringList parts = splitEscaped(text(line), u';', m_legacy);
        // Components past the fifth have no meaning; they are dropped.
        if (parts.size() > 5)
            parts.erase(parts.begin() + 5, parts.end());
        for (QString &part : parts)
            part = part.trimmed();
        while (parts.size() < 5)
            parts.append(QString());
        if (std::all_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part.isEmpty(); }))
            return;
        const auto name = std::begin(m_texts) + AddresseePrivate::FamilyName;
        if (std::any_of(name, name + 5, [](const QString &part) { return !part.isEmpty(); })) {
            addCustom(line);
            return;
        }
        static_assert(AddresseePrivate::Suffix - AddresseePrivate::FamilyName == 4, "N has five parts in this order");
        std::move(parts.begin(), parts.begin() + 5, name);
    }

    void addOrganization(const VCardContentLine &line)
    {
        QStringList parts = splitEscaped(text(line), u';', m_legacy);
        for (QString &part : parts)
            part = part.trimmed();
        while (!parts.isEmpty() && parts.constLast().isEmpty())
            parts.removeLast();
        if (parts.isEmpty())
            return;
        if (!m_texts[AddresseePrivate::Organization].isEmpty() || !m_d->organizationalUnits.isEmpty()) {
            addCustom(line);
            return;
        }
        m_texts[AddresseePrivate::Organization] = parts.takeFirst();
        m_d->organizationalUnits = parts;
    }

    void addEmail(const VCardContentLine &line)
    {
        EmailEntry email;
        email.address = unescaped(text(line), m_legacy).trimmed();
        if (email.address.isEmpty())
            return;
        int rank = 0;
        forEachType(line, [&](QByteArrayView type) {
            if (equalsWord(type, "PREF")) {
                rank = 1;
                return;
            }
            QString name = typeText(type);
            // An escaped blank can hide "pref" from the byte-level test; the writer would unmask it.
            if (name == QLatin1String("PREF"))
                rank = 1;
            else if (!name.isEmpty())
                email.types.append(std::move(name));
        });
        if (const VCardParam *pref = findParam(line, "PREF")) {
            bool ok = false;
            const int value = pref->value.trimmed().toByteArray().toInt(&ok);
            if (ok && value >= 1 && value <= 100 && (rank == 0 || value < rank))
                rank = value;
        }
        shareCommonTypes(email.types);
        QString parameters = otherParameters(line, [](const VCardParam &param) {
            return !equalsWord(param.name, "TYPE") && !equalsWord(param.name, "PREF");
        });
        QString group = groupOf(line);
        if (!group.isEmpty() || !parameters.isEmpty()) {
            VCardLineExtras *extras = VCardLineExtras::edit(email.extras);
            extras->group = std::move(group);
            extras->parameters = std::move(parameters);
        }
        m_d->emails.append(std::move(email));
        m_emailRanks.append(rank);
    }

    void addPhoneNumber(const VCardContentLine &line)
    {
        QString uriParameters;
        const QString number = normalizedTel(unescaped(text(line), m_legacy), uriParameters);
        if (number.isEmpty())
            return;
        PhoneNumber::Types types;
        QStringList customTypes;
        forEachType(line, [&](QByteArrayView type) {
            if (const PhoneNumber::Type known = phoneTypeFromName(type)) {
                types |= known;
                return;
            }
            QString name = typeText(type);
            if (const PhoneNumber::Type known = PhoneNumber::typeFromName(name))
                types |= known; // a known name behind an escaped blank
            else if (!name.isEmpty())
                customTypes.append(std::move(name));
        });
        if (findParam(line, "PREF"))
            types |= PhoneNumber::Pref;

        PhoneNumber phone(number, types);
        QString parameters = otherParameters(line, [](const VCardParam &param) {
            return !equalsWord(param.name, "TYPE") && !equalsWord(param.name, "PREF") && !equalsWord(param.name, "VALUE");
        });
        QString group = groupOf(line);
        if (!group.isEmpty() || !customTypes.isEmpty() || !uriParameters.isEmpty() || !parameters.isEmpty()) {
            VCardLineExtras *extras = VCardLineExtras::edit(VCardParser::extrasOf(phone));
            extras->group = std::move(group);
            extras->types = std::move(customTypes);
            extras->uriParameters = std::move(uriParameters);
            extras->parameters = std::move(parameters);
        }
        m_d->phoneNumbers.append(std::move(phone));
    }

    void addPhoto(const VCardContentLine &line)
    {
        if (!m_d->photo.isEmpty()) {
            addCustom(line);
            return;
        }
        QString type;
        forEachType(line, [&](QByteArrayView value) {
            if (type.isEmpty())
                type = normalizedImageType(paramText(value));
        });
        if (type.isEmpty()) {
            if (const VCardParam *mediaType = findParam(line, "MEDIATYPE"))
                type = normalizedImageType(paramText(mediaType->value));
        }

        if (line.encoding == VCardEncoding::Base64) {
            // Decoded to the image file's bytes; decoding the image waits for Picture::data().
            const QByteArray bytes = decodeBase64(line.value);
            if (!bytes.isEmpty())
                m_d->photo.setRawData(bytes, type);
            return;
        }
        const QByteArrayView value = line.value.trimmed();
        if (line.encoding == VCardEncoding::None && startsWithWord(value, "DATA:")) {
            QByteArray bytes;
            QString dataType;
            if (parseDataUri(value, bytes, dataType)) {
                if (!bytes.isEmpty())
                    m_d->photo.setRawData(bytes, dataType.isEmpty() ? type : dataType);
                return;
            }
        }
        // A link has no line breaks; one decoded from quoted-printable is dropped.
        QString url = text(line);
        url.remove(u'\n');
        url = url.trimmed();
        if (!url.isEmpty())
            m_d->photo.setUrl(url, type);
    }

    void addCustom(const VCardContentLine &line)
    {
        ParameterList params;
        collectParameters(line, params, [](const VCardParam &param) {
            return param.name.isEmpty() ? !isBareEncoding(param.value)
                                        : !equalsWord(param.name, "ENCODING") && !equalsWord(param.name, "CHARSET");
        });
        QString value;
        if (line.encoding == VCardEncoding::Base64) {
            value = m_decoder.decode(line.value, QByteArrayView(), m_legacy);
            value.removeIf([](QChar c) { return c.isSpace(); });
            params.append({QStringLiteral("ENCODING"), QStringLiteral("b")});
        } else {
            value = text(line);
            // The value is kept in escaped form, which is written as it is into cards of
            // 3.0 and later: a 2.1 card's lone backslashes must stay themselves there.
            if (m_legacy)
                value = legacyEscapesUpgraded(value);
            // Decoded quoted-printable may hold line breaks; keep them in escaped form.
            if (value.contains(u'\n'))
                value.replace(u'\n', QLatin1String("\\n"));
        }
        m_custom.append({groupOf(line), upperToken(line.name), writtenForm(params), std::move(value)});
    }

    static QString groupOf(const VCardContentLine &line)
    {
        return line.group.isEmpty() ? QString() : QString::fromLatin1(line.group.data(), line.group.size());
    }

    //! One TYPE value as text, in upper case; empty when nothing is left of it.
    QString typeText(QByteArrayView type)
    {
        if (isAscii(type) && !type.contains('^'))
            return upperToken(type);
        return paramText(type).toUpper();
    }

    using ParameterList = QVarLengthArray<std::pair<QString, QString>, 8>;

    //! Appends the parameters that \a keep accepts, a bare one as TYPE, leaving out empty values.
    template<typename Keep>
    void collectParameters(const VCardContentLine &line, ParameterList &params, Keep keep)
    {
        for (const VCardParam &param : line.params) {
            if (!keep(param))
                continue;
            QString value = paramText(param.value);
            if (!value.isEmpty())
                params.append({param.name.isEmpty() ? QStringLiteral("TYPE") : upperToken(param.name), std::move(value)});
        }
    }

    /*!
        The named parameters of an EMAIL or TEL line that the entry does not interpret,
        in written form; \a other tells the ones it does not. Bare ones are TYPE values,
        and the transfer encoding is undone by then.
    */
    template<typename Other>
    QString otherParameters(const VCardContentLine &line, Other other)
    {
        ParameterList params;
        collectParameters(line, params, [&other](const VCardParam &param) {
            return !param.name.isEmpty() && !equalsWord(param.name, "ENCODING") && !equalsWord(param.name, "CHARSET")
                && other(param);
        });
        return writtenForm(params);
    }

    /*!
        The parameters go straight into their written form, sorted by name as
        VCardSyntax::formatParameters() writes them, without a map in between.
    */
    static QString writtenForm(ParameterList &params)
    {
        if (params.isEmpty())
            return QString();
        std::stable_sort(params.begin(), params.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QString written;
        written.reserve(params.size() * 16);
        for (qsizetype i = 0; i < params.size(); ++i) {
            if (i > 0 && params[i].first == params[i - 1].first) {
                written += u',';
            } else {
                if (i > 0)
                    written += u';';
                written += params[i].first + u'=';
            }
            written += VCardSyntax::encodeParameterValue(params[i].second);
        }
        return written;
    }

    VCardTextDecoder &m_decoder;
    Addressee m_addressee;
    AddresseePrivate *m_d;
    QVarLengthArray<int, 4> m_emailRanks;
    // Collected as strings, packed into the entry when it is finished.
    QString m_texts[AddresseePrivate::TextCount];
    struct CustomLine {
        QString group;
        QString name;
        QString parameters;
        QString value;
    };
    QVarLengthArray<CustomLine, 16> m_custom;
    bool m_legacy = false;
};

} // namespace

AddresseePrivate *VCardParser::dataOf(Addressee &addressee)
{
    return addressee.d.data();
}

VCardLineExtras::Pointer &VCardParser::extrasOf(PhoneNumber &number)
{
    return number.d;
}

namespace
{
/*
    Reads the cards of \a data in order and hands each to \a found with the bytes it
    spans, until \a found returns false.
*/
template<typename Found>
void readCards(const QByteArray &data, Found found)
{
    VCardLineReader reader(data);
    VCardTextDecoder decoder;
    QByteArray scratch;
    VCardContentLine line;
    std::optional<CardBuilder> card;
    qsizetype cardBegin = 0;

    while (!reader.atEnd()) {
        const qsizetype lineBegin = reader.offset();
        QByteArrayView text = reader.logicalLine(scratch);
        if (text.trimmed().isEmpty())
            continue;
        if (!line.split(text)) {
            qCDebug(lcVxContacts) << "skipping malformed line" << text.first(qMin<qsizetype>(text.size(), 80));
            continue;
        }
        if (line.isNamed("BEGIN")) {
            if (!equalsWord(line.value.trimmed(), "VCARD"))
                continue;
            // A card without END:VCARD ends where the next one begins.
            if (card && !found(card->finish(), cardBegin, lineBegin))
                return;
            card.emplace(decoder);
            cardBegin = lineBegin;
            continue;
        }
        if (!card)
            continue; // text outside any card
        if (line.isNamed("END")) {
            if (equalsWord(line.value.trimmed(), "VCARD")) {
                const bool more = found(card->finish(), cardBegin, reader.offset());
                card.reset();
                if (!more)
                    return;
            }
            continue;
        }
        const bool folded = text.data() == scratch.constData();
        if (line.encoding == VCardEncoding::QuotedPrintable && (folded || line.value.endsWith('='))) {
            // Soft breaks come before folding, which took the blank after a "=" away.
            text = reader.quotedPrintableLine(lineBegin, scratch);
            if (!line.split(text))
                continue;
        } else if (line.encoding == VCardEncoding::Base64) {
            // vCard 2.1 writers (and some careless 3.0 ones) leave base64 lines unindented.
            const QByteArrayView joined = reader.joinBase64(text, scratch);
            if (joined.data() != text.data() || joined.size() != text.size()) {
                if (!line.split(joined))
                    continue;
            }
        }
        card->add(line);
    }
    if (card)
        found(card->finish(), cardBegin, data.size()); // cut off before END:VCARD: keep what was read
}
} // namespace

Addressee::List VCardParser::parse(const QByteArray &data, qsizetype maxCards)
{
    Addressee::List cards;
    if (maxCards == 0)
        return cards;
    readCards(data, [&](Addressee &&entry, qsizetype, qsizetype) {
        cards.append(std::move(entry));
        return cards.size() != maxCards;
    });
    return cards;
}

QList<VCardConverter::Card> VCardParser::parseCards(const QByteArray &data)
{
    QList<VCardConverter::Card> cards;
    readCards(data, [&](Addressee &&entry, qsizetype begin, qsizetype end) {
        cards.append({std::move(entry), begin, end});
        return true;
    });
    return cards;
}

} // namespace VxContacts

