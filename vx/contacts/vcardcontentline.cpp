// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontentline_p.h"

namespace VxContacts
{
using namespace VCardSyntax;
using namespace VCardLexer;

// Cuts one unfolded line into views in a single forward scan: name up to the first ';' or ':',
// then parameters, then the value, and last the group and encoding derived from them. The views
// point into text, so its buffer must outlive them unchanged. After a false return the fields may
// be half filled or left from an earlier call.
bool VCardContentLine::split(QByteArrayView text, bool honourQuotes)
{
    params.clear();
    encoding = VCardEncoding::None;
    charset = {};

    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end && isBlank(*p))
        ++p;
    const char *nameStart = p;
    while (p < end && *p != ';' && *p != ':')
        ++p;
    if (p == end)
        return false;
    QByteArrayView fullName = QByteArrayView(nameStart, p - nameStart).trimmed();

    while (p < end && *p == ';') {
        ++p;
        const char *paramStart = p;
        while (p < end && *p != '=' && *p != ';' && *p != ':')
            ++p;
        if (p == end)
            break;
        const QByteArrayView paramName = QByteArrayView(paramStart, p - paramStart).trimmed();
        if (*p != '=') {
            // A bare parameter keeps an empty name, which the encoding loop below relies on; ";;"
            // adds nothing.
            if (!paramName.isEmpty())
                params.append(VCardParam{QByteArrayView(), paramName});
            continue;
        }
        ++p; // '='
        for (;;) {
            while (p < end && isBlank(*p))
                ++p;
            QByteArrayView paramValue;
            if (honourQuotes && p < end && *p == '"') {
                const char *valueStart = ++p;
                while (p < end && *p != '"')
                    ++p;
                // An unclosed quote has consumed the whole line, so the check for ':' below fails
                // and starts the second pass.
                if (p == end)
                    break;
                paramValue = QByteArrayView(valueStart, p - valueStart);
                ++p;
                // Anything between the closing quote and the next separator is junk.
                while (p < end && *p != ',' && *p != ';' && *p != ':')
                    ++p;
            } else {
                const char *valueStart = p;
                while (p < end && *p != ',' && *p != ';' && *p != ':')
                    ++p;
                paramValue = QByteArrayView(valueStart, p - valueStart);
            }
            if (isValidName(paramName, false))
                params.append(VCardParam{paramName, paramValue});
            // "TYPE=home,work" comes round again here and yields two entries named TYPE.
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            break;
        }
    }
    // The retry passes false, so it runs at most once. For X;A="b:c it gives A the value "b with
    // its quote, and the line the value c.
    if (p >= end || *p != ':')
        return honourQuotes ? split(text, false) : false;

    value = QByteArrayView(p + 1, end - p - 1);

    // For "item1.TEL" the dot is at 5, giving group "item1" and name "TEL".
    const qsizetype dot = fullName.lastIndexOf('.');
    group = dot < 0 ? QByteArrayView() : fullName.first(dot);
    name = dot < 0 ? fullName : fullName.sliced(dot + 1);
    if (!isValidName(name, false) || (dot >= 0 && !isValidName(group, true)))
        return false;

    for (const VCardParam &param : std::as_const(params)) {
        if (param.name.isEmpty()) {
            // A bare "B" stays an ordinary type; only ENCODING=B means base64.
            if (isBareEncoding(param.value))
                encoding = encodingFromName(param.value);
        } else if (equalsWord(param.name, "ENCODING")) {
            encoding = encodingFromName(param.value.trimmed());
        } else if (equalsWord(param.name, "CHARSET")) {
            charset = param.value.trimmed();
        }
    }
    return true;
}

} // namespace VxContacts
