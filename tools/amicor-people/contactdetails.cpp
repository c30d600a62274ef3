// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactdetails.h"

#include <contactcard.h>

#include <QtCore/QJsonArray>

using Amicor::ContactCard;

namespace
{
// A vCard text value's escapes undone (\n, \, \; \\).
QString unescaped(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        // The escaped character is consumed together with its backslash, so an escaped backslash
        // followed by "n" gives a backslash and an "n", not a line break. An unknown escape loses
        // just its backslash.
        const QChar next = value.at(++i);
        text += next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char('\n')) : next;
    }
    return text;
}

// The parts of a structured value (ADR, ORG), split at the semicolons that aren't escaped.
QStringList components(const QString &value)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\')) {
            // Steps over the escaped character, so that its semicolon doesn't split. The pieces
            // are unescaped only after the cut: "a\;b;c" gives "a;b" and "c".
            ++i;
        } else if (value.at(i) == QLatin1Char(';')) {
            parts.append(unescaped(QStringView(value).mid(start, i - start)));
            start = i + 1;
        }
    }
    // The rest after the last semicolon is always added, so an empty value gives one empty part
    // and positions are kept.
    parts.append(unescaped(QStringView(value).mid(start)));
    return parts;
}

QStringList unescapedAll(const QStringList &values)
{
    QStringList texts;
    for (const QString &value : values) {
        // Each value is taken whole, without a split at semicolons, and dropped if only white
        // space remains.
        const QString text = unescaped(value).trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// Blank parts vanish instead of leaving stray commas: "", "", "Main St 1", "Town", "" becomes
// "Main St 1, Town". If all are blank the result is empty, which callers treat as no value.
QString joinedParts(const QStringList &parts)
{
    QStringList shown;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            shown.append(part.trimmed());
    }
    return shown.join(QLatin1String(", "));
}
}

namespace
{
// The birthday as a date ("1950-01-01", "--01-01" without the year), however the card writes it.
QString birthdayText(const VxContacts::Addressee &entry)
{
    // All values are tried before falling back, so a real date wins even when free text comes
    // before it. With no value at all the result is an empty string, and the field stays empty.
    const QStringList written = entry.customValues(QStringLiteral("BDAY"));
    // The first that is a date, as ContactCard takes it.
    for (const QString &value : written) {
        bool hasYear = true;
        const QDate date = ContactCard::dateOf(value, &hasYear);
        if (date.isValid())
            return hasYear ? date.toString(Qt::ISODate) : date.toString(QStringLiteral("--MM-dd"));
    }
    return written.value(0); // free text ("circa 1800"): shown as written
}
} // namespace

ContactDetails::ContactDetails(const VxContacts::Addressee &entry)
{

    // The units follow the organisation's name in one text, such as "Firm, Sales".
    const QString organization = joinedParts(QStringList{entry.organization()} + entry.organizationalUnits());
    QStringList addresses;
    for (const QString &value : entry.customValues(QStringLiteral("ADR"))) {
        const QString address = joinedParts(components(value));
        if (!address.isEmpty())
            addresses.append(address);
    }
    QStringList nicknames;
    // Commas are turned into semicolons first, so that components() splits the list: "Ann,Annie"
    // gives two nicknames.
    for (const QString &name : components(entry.nickName().replace(QLatin1Char(','), QLatin1Char(';')))) {
        if (!name.trimmed().isEmpty())
            nicknames.append(name.trimmed());
    }
    // IMPP is the standard line; the X- lines are what older address books write.
    QStringList im = unescapedAll(entry.customValues(QStringLiteral("IMPP")));
    // These are appended after the IMPP values, which therefore come first; an address found under
    // both is listed twice.
    for (const char *older : {"X-JABBER", "X-AIM", "X-ICQ", "X-MSN", "X-SKYPE", "X-YAHOO"})
        im += unescapedAll(entry.customValues(QLatin1String(older)));

    // Gives a list of one trimmed value, or an empty list for blank text, so that every field can
    // be stored the same way.
    const auto single = [](const QString &value) { return value.trimmed().isEmpty() ? QStringList() : QStringList{value.trimmed()}; };
    // The order here is the order of lines(). The last member decides the JSON form: true gives
    // one value or null, false a list. A note is thus a list in JSON although it never has more
    // than one entry. A photo embedded in the card has no URL to show and leaves its field empty.
    m_fields = {
        {"organization", "Organisation", single(organization), true},
        {"titles", "Title", unescapedAll(entry.customValues(QStringLiteral("TITLE"))), false},
        {"addresses", "Address", addresses, false},
        {"notes", "Note", single(entry.note()), false},
        {"nicknames", "Nickname", nicknames, false},
        {"im", "IM", im, false},
        {"urls", "URL", unescapedAll(entry.customValues(QStringLiteral("URL"))), false},
        {"birthday", "Birthday", single(birthdayText(entry)), true},
        {"photoUrl", "Photo", single(entry.photo().isIntern() ? QString() : entry.photo().url()), true},
    };
}

QJsonObject ContactDetails::toJson() const
{
    QJsonObject object;
    for (const Field &field : m_fields) {
        const QString key = QLatin1String(field.key);
        // The key is written even without a value, so a reader of the JSON finds the same keys for
        // each contact.
        if (field.single)
            object.insert(key, field.values.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(field.values.constFirst()));
        else
            object.insert(key, QJsonArray::fromStringList(field.values));
    }
    return object;
}

QList<QPair<QString, QString>> ContactDetails::lines() const
{
    QList<QPair<QString, QString>> lines;
    for (const Field &field : m_fields) {
        for (const QString &value : field.values) {
            // A value of several lines (an address, a note) shows them under one label.
            const QStringList parts = value.split(QLatin1Char('\n'));
            // Only the first line carries the label: a note of "a" and "b" on two lines gives
            // ("Note", "a") and ("", "b"). Blank lines inside a value are kept.
            for (qsizetype i = 0; i < parts.size(); ++i)
                lines.append({i == 0 ? QLatin1String(field.label) : QString(), parts.at(i)});
        }
    }
    return lines;
}
