// SPDX-License-Identifier: LGPL-2.1-or-later
#include "roundtripcheck.h"

#include <QtCore/QByteArray>
#include <QtCore/QDebug>

#include <cstdio>
#include <cstdlib>

using namespace VxContacts;

namespace FuzzCheck
{
namespace
{
// Prints nothing when the two values are equal, so mismatch() can pass every field through here
// and only those that differ reach stderr.
void report(const char *field, const QString &before, const QString &after)
{
    if (before == after)
        return;
    // QDebug quotes and escapes, so that control characters and NULs show.
    QString text;
    QDebug(&text) << before << "became" << after;
    std::fprintf(stderr, "%s: %s\n", field, qUtf8Printable(text));
}

// Order counts here: {a, b} against {b, a} is reported as "a | b" became "b | a".
void report(const char *field, const QStringList &before, const QStringList &after)
{
    report(field, before.join(QLatin1String(" | ")), after.join(QLatin1String(" | ")));
}

} // namespace

// Doesn't decide whether the entries differ: callers compare first, and every call ends in
// abort(), even if no field below prints a line.
[[noreturn]] void mismatch(const Addressee &first, const Addressee &second, const QByteArray &written)
{
    std::fprintf(stderr, "round trip mismatch\n");
    report("realName", first.realName(), second.realName());
    report("familyName", first.familyName(), second.familyName());
    report("givenName", first.givenName(), second.givenName());
    report("additionalName", first.additionalName(), second.additionalName());
    report("prefix", first.prefix(), second.prefix());
    report("suffix", first.suffix(), second.suffix());
    report("nickName", first.nickName(), second.nickName());
    report("organization", first.organization(), second.organization());
    report("units", first.organizationalUnits(), second.organizationalUnits());
    report("note", first.note(), second.note());
    report("uid", first.uid(), second.uid());
    report("emails", first.emails(), second.emails());
    report("preferredEmail", first.preferredEmail(), second.preferredEmail());
    if (first.phoneNumbers() != second.phoneNumbers())
        std::fprintf(stderr, "phone numbers differ\n");
    // The TYPE values of e-mail addresses are not public; compare them in the written card.
    if (first.photo() != second.photo())
        std::fprintf(stderr, "photos differ: \"%s\" \"%s\" / \"%s\" \"%s\"\n", qPrintable(first.photo().url()),
                     qPrintable(first.photo().type()), qPrintable(second.photo().url()), qPrintable(second.photo().type()));
    const VCardProperty::List a = first.customProperties();
    const VCardProperty::List b = second.customProperties();
    // Properties are paired by position up to the end of the longer list, so one lost at the front
    // shifts the rest: X, Y, Z against Y, Z prints X became Y, Y became Z, Z became (none).
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        if (i < a.size() && i < b.size() && a.at(i) == b.at(i))
            continue;
        const auto show = [](const VCardProperty::List &list, qsizetype i) -> QString {
            if (i >= list.size())
                return QStringLiteral("(none)");
            // Gives, for example, item1.X-A;TYPE=home,work:v; without a group the text starts with
            // the dot.
            QString text = list.at(i).group() + u'.' + list.at(i).name();
            const VCardProperty::Parameters params = list.at(i).parameters();
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                text += u';' + it.key() + u'=' + it.value().join(u',');
            return text + u':' + list.at(i).value();
        };
        report("custom", show(a, i), show(b, i));
    }
    // Escaped by QDebug, the card's CRLF line ends show as \r\n and the whole card stays on one
    // line.
    QString text;
    QDebug(&text) << written;
    std::fprintf(stderr, "written: %s\n", qUtf8Printable(text));
    // libFuzzer takes the abort for a crash and keeps the input that led to it.
    std::abort();
}


// Entries are compared, not bytes: the input may be folded or ordered differently from what the
// converter writes, as long as the second parse gives the same entry.
void checkRoundTrip(QByteArrayView input, VCardConverter::Version version)
{
    // Wraps the caller's buffer without copying, so that buffer must stay alive and unchanged
    // until this returns.
    const QByteArray bytes = QByteArray::fromRawData(input.data(), input.size());
    const VCardConverter converter;
    const Addressee first = converter.parseVCard(bytes);
    const QByteArray written = converter.createVCard(first, version);
    const Addressee second = converter.parseVCard(written);
    if (second != first)
        mismatch(first, second, written);
}
} // namespace FuzzCheck
