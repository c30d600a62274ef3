// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mailsender.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

namespace
{
// The From field of the header, unfolded; empty when there is none.
QByteArray fromField(const QByteArray &message)
{
    QByteArray field;
    bool inFrom = false;
    for (QByteArray line : message.split('\n')) {
        // Lines may end in CR LF or LF. Without this cut the blank line after the header would
        // hold a CR and the search would run on into the body.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break; // the body begins
        if (line.startsWith(' ') || line.startsWith('\t')) {
            if (inFrom)
                field += ' ' + line.trimmed();
            continue;
        }
        // The first line that is no continuation ends the field, so only the first From counts.
        if (inFrom)
            break;
        const qsizetype colon = line.indexOf(':');
        // A colon at 0 or none at all (-1) means there is no field name.
        inFrom = colon > 0 && line.left(colon).trimmed().compare("from", Qt::CaseInsensitive) == 0;
        if (inFrom)
            field = line.mid(colon + 1).trimmed();
    }
    return field;
}

// One encoded word's text: "B" is base64, "Q" quoted-printable with '_' for a blank.
QString decodedWord(const QByteArray &charset, char encoding, const QByteArray &text)
{
    QByteArray bytes;
    if (encoding == 'B' || encoding == 'b') {
        bytes = QByteArray::fromBase64(text);
    } else {
        QByteArray q = text;
        // Underscores are replaced before the escapes are decoded, so that an escaped one (=5F)
        // stays an underscore.
        q.replace('_', ' ');
        bytes = QByteArray::fromPercentEncoding(q, '=');
    }
    QStringDecoder decoder(charset.constData());
    // A charset Qt doesn't know falls back to Latin-1, which has a character for each byte.
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

// The field with its encoded words decoded; blanks between two encoded words vanish.
QString decodedField(const QByteArray &field)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?\\s]+)\\?([BbQq])\\?([^?\\s]*)\\?="));
    const QString text = QString::fromUtf8(field);
    QString out;
    qsizetype last = 0;
    bool previousEncoded = false;
    QRegularExpressionMatchIterator it = word.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString between = text.mid(last, match.capturedStart() - last);
        // Two encoded words with only blanks between them are joined, so the words for "A" and "B"
        // give "AB". Text before the first word and other text between words is kept.
        if (!(previousEncoded && between.trimmed().isEmpty()))
            out += between;
        QByteArray charset = match.captured(1).toLatin1();
        if (const qsizetype star = charset.indexOf('*'); star >= 0)
            charset.truncate(star); // an RFC 2231 language suffix
        out += decodedWord(charset, match.captured(2).at(0).toLatin1(), match.captured(3).toLatin1());
        last = match.capturedEnd();
        previousEncoded = true;
    }
    // Without an encoded word last is still 0 and the whole field is returned.
    return out + text.mid(last);
}

QString unquoted(QString name)
{
    name = name.trimmed();
    // The size check keeps a lone quote, which both starts and ends the text, from being cut as a
    // pair.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\\\""), QLatin1String("\""));
    return name.trimmed();
}
} // namespace

MailSender MailSender::of(const QByteArray &message)
{
    const QString field = decodedField(fromField(message));
    MailSender sender;
    // "Name <address>", "address (Name)" or the bare address.
    const qsizetype open = field.lastIndexOf(u'<');
    const qsizetype close = field.lastIndexOf(u'>');
    if (open >= 0 && close > open) {
        sender.address = field.mid(open + 1, close - open - 1).trimmed();
        sender.name = unquoted(field.left(open));
    } else {
        const qsizetype comment = field.indexOf(u'(');
        sender.address = (comment < 0 ? field : field.left(comment)).trimmed();
        if (comment >= 0)
            sender.name = field.mid(comment + 1).chopped(field.endsWith(u')') ? 1 : 0).trimmed();
    }
    if (!sender.address.contains(u'@') || sender.address.contains(u' '))
        return {};
    return sender;
}
