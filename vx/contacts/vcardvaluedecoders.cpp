// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardvaluedecoders_p.h"
#include "vcardsyntax_p.h"

#include <array>

namespace VxContacts
{
namespace VCardValue
{
namespace
{
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

QByteArray decodeQuotedPrintable(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '=' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out.append(char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
            i += 2;
        } else {
            out.append(c); // a '=' that starts no escape is kept as written
        }
    }
    return out;
}

void normalizeNewlines(QString &text)
{
    if (!text.contains(u'\r'))
        return;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
}

/*!
    Resolves the backslash escapes of one value. vCard 2.1 knows only "\;" (and,
    leniently, "\," and "\\"); 3.0 and 4.0 add "\n". Unknown escapes stay as
    written, so that "C:\dir" survives a careless writer.
*/
QString unescapedPart(QStringView text, bool legacy)
{
    if (!text.contains(u'\\'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < n) {
            const QChar next = text.at(i + 1);
            if (next == u';' || next == u',' || next == u'\\' || (!legacy && next == u':')) {
                out.append(next);
                ++i;
                continue;
            }
            if (!legacy && (next == u'n' || next == u'N')) {
                out.append(u'\n');
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

//! Splits \a text at every \a separator that no backslash escapes, and unescapes the parts.
QStringList splitEscaped(const QString &text, char16_t separator, bool legacy)
{
    QStringList parts;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\') {
            ++i; // the escaped character is never a separator
        } else if (c == separator) {
            parts.append(unescapedPart(QStringView(text).sliced(start, i - start), legacy));
            start = i + 1;
        }
    }
    parts.append(start == 0 ? unescapedPart(text, legacy) : unescapedPart(QStringView(text).sliced(start), legacy));
    return parts;
}

QString unescaped(const QString &text, bool legacy)
{
    return text.contains(u'\\') ? unescapedPart(text, legacy) : text;
}

QString legacyEscapesUpgraded(const QString &text)
{
    if (!text.contains(u'\\'))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        out.append(c);
        if (c != u'\\')
            continue;
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (next == u';' || next == u',' || next == u'\\') {
            out.append(next);
            ++i;
        } else {
            out.append(u'\\');
        }
    }
    return out;
}

//! RFC 6868 escapes of parameter values: ^n newline, ^' double quote, ^^ caret.
QString decodeCaret(const QString &text)
{
    if (!text.contains(u'^'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'^' && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == u'n' || next == u'N') {
                out.append(u'\n');
                ++i;
                continue;
            }
            if (next == u'\'') {
                out.append(u'"');
                ++i;
                continue;
            }
            if (next == u'^') {
                out.append(u'^');
                ++i;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

//! "image/jpeg", "jpeg" and "JPEG" all give "JPEG".
QString normalizedImageType(const QString &type)
{
    const qsizetype slash = type.lastIndexOf(u'/');
    return (slash < 0 ? type : type.mid(slash + 1)).trimmed().toUpper();
}

/*!
    Base64 as the cards carry it, decoded as QByteArray::fromBase64 does: characters
    outside the alphabet, padding included, are skipped. Four characters at a time where
    they are plain: photos make up most of the bytes of an address book, and a decoder
    that goes byte by byte spends a good part of the load on them.
*/
QByteArray decodeBase64(QByteArrayView in)
{
    static const auto table = [] {
        std::array<qint8, 256> values{};
        values.fill(-1);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            values[uchar(alphabet[i])] = qint8(i);
        return values;
    }();

    QByteArray out(in.size() / 4 * 3 + 3, Qt::Uninitialized);
    char *o = out.data();
    const uchar *p = reinterpret_cast<const uchar *>(in.data());
    const uchar *const end = p + in.size();
    while (end - p >= 4) {
        const int a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
        if ((a | b | c | d) < 0)
            break;
        const quint32 bits = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        *o++ = char(bits >> 16);
        *o++ = char(bits >> 8);
        *o++ = char(bits);
        p += 4;
    }
    quint32 bits = 0;
    int count = 0;
    for (; p < end; ++p) {
        const int value = table[*p];
        if (value < 0)
            continue;
        bits = bits << 6 | quint32(value);
        if (++count == 4) {
            *o++ = char(bits >> 16);
            *o++ = char(bits >> 8);
            *o++ = char(bits);
            bits = 0;
            count = 0;
        }
    }
    if (count == 3) {
        *o++ = char(bits >> 10);
        *o++ = char(bits >> 2);
    } else if (count == 2) {
        *o++ = char(bits >> 4);
    }
    out.truncate(o - out.data());
    return out;
}

bool parseDataUri(QByteArrayView uri, QByteArray &bytes, QString &type)
{
    // data:[<mediatype>][;base64],<data>
    const QByteArrayView rest = uri.sliced(5);
    const qsizetype comma = rest.indexOf(',');
    if (comma < 0)
        return false;
    const QByteArrayView meta = rest.first(comma);
    const QByteArrayView payload = rest.sliced(comma + 1);
    const qsizetype semicolon = meta.indexOf(';');
    const QByteArrayView mediaType = semicolon < 0 ? meta : meta.first(semicolon);
    const bool base64 = meta.size() >= 7 && VCardSyntax::equalsWord(meta.last(7), ";BASE64");
    bytes = base64 ? decodeBase64(payload)
                   : QByteArray::fromPercentEncoding(payload.toByteArray());
    type = normalizedImageType(QString::fromLatin1(mediaType.data(), mediaType.size()));
    return true;
}
} // namespace VCardValue
} // namespace VxContacts
