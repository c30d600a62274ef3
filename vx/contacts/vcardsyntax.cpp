// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardsyntax_p.h"

namespace VxContacts
{
namespace VCardSyntax
{
// Checks names and converts parameters between a map and their text on a line. formatParameters()
// passes each value through encodeParameterValue(), and parseParameters() undoes its quotes and ^
// escapes, so the values written read back the same, except that a CR or CR LF returns as a plain
// LF.
bool isValidName(QStringView name, bool allowDots)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_' || (allowDots && u == '.');
        if (!ok)
            return false;
    }
    return true;
}

QString encodeParameterValue(QStringView value)
{
    QString text;
    text.reserve(value.size() + 2);
    bool quote = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case u'^':
            text.append(QLatin1String("^^"));
            break;
        case u'"':
            text.append(QLatin1String("^'"));
            break;
        case u'\r':
            // CR LF counts as one line break, so skipping the LF gives one ^n instead of two.
            if (i + 1 < value.size() && value.at(i + 1) == u'\n')
                ++i;
            Q_FALLTHROUGH();
        case u'\n':
            text.append(QLatin1String("^n"));
            break;
        case u',':
        case u';':
        case u':':
            // Separators are kept as they are and the whole value is quoted: a;b becomes "a;b". A
            // quote inside the value is already ^' and cannot end it early.
            quote = true;
            Q_FALLTHROUGH();
        default:
            text.append(c);
        }
    }
    return quote ? u'"' + text + u'"' : text;
}

QString formatParameters(const VCardProperty::Parameters &parameters)
{
    QString text;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        QString values;
        for (const QString &value : it.value()) {
            if (value.isEmpty())
                continue;
            if (!values.isEmpty())
                values += u',';
            values += encodeParameterValue(value);
        }
        // Skipped before the ';' is added, so a parameter left out leaves no stray separator.
        if (values.isEmpty() || !isValidName(it.key()))
            continue;
        if (!text.isEmpty())
            text += u';';
        text += it.key() + u'=' + values;
    }
    return text;
}

VCardProperty::Parameters parseParameters(QStringView text)
{
    VCardProperty::Parameters parameters;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype equals = text.indexOf(u'=', i);
        if (equals < 0)
            break;
        // A repeated name adds to the same list. The reference stays valid because nothing else
        // enters the map while the values are read.
        QStringList &values = parameters[text.sliced(i, equals - i).toString()];
        i = equals + 1;
        for (;;) {
            QString value;
            const bool quoted = i < n && text.at(i) == u'"';
            if (quoted)
                ++i;
            while (i < n && (quoted ? text.at(i) != u'"' : (text.at(i) != u',' && text.at(i) != u';'))) {
                const QChar c = text.at(i);
                if (c == u'^' && i + 1 < n) {
                    const QChar next = text.at(i + 1);
                    // Both characters are consumed together, so ^^n reads as ^n and not as a caret
                    // and a line break. Before any other character the caret is kept as text.
                    if (next == u'^' || next == u'\'' || next == u'n') {
                        value += next == u'n' ? QChar(u'\n') : next == u'\'' ? QChar(u'"') : QChar(u'^');
                        i += 2;
                        continue;
                    }
                }
                value += c;
                ++i;
            }
            if (quoted && i < n)
                ++i; // closing quote
            values.append(value);
            // A comma means another value of the same parameter: A=1,2;B=3 gives A the values 1
            // and 2, then the ';' leads on to B.
            if (i < n && text.at(i) == u',') {
                ++i;
                continue;
            }
            break;
        }
        if (i < n && text.at(i) == u';')
            ++i;
    }
    return parameters;
}
} // namespace VCardSyntax
} // namespace VxContacts
