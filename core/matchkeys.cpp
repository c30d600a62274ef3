// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchkeys_p.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>

namespace Amicor::MatchKeys
{

static bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Apostrophes join the parts of a name ("O'Brien" is "OBrien"); other punctuation
// separates words ("Müller,Anna", "Jean-Luc").
static bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QChar(0x02BC) || c == QLatin1Char('`');
}

QString nameKey(const QString &name)
{
    // Compatibility decomposition (NFKD) is NFKC with the accents split off as marks,
    // which are then dropped. ASCII needs neither.
    const QString folded = (isAscii(name) ? name : name.normalized(QString::NormalizationForm_KD)).toCaseFolded();
    QStringList words;
    QString word;
    for (QChar c : folded) {
        if (c.isLetterOrNumber()) {
            word.append(c);
        } else if (c.isMark() || isApostrophe(c)) {
            continue;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    words.sort();
    return words.join(QLatin1Char(' '));
}

QString emailKey(const QString &address)
{
    QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        trimmed.remove(0, 7);
    const qsizetype at = trimmed.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == trimmed.size() - 1)
        return QString();
    const QStringView domain = QStringView(trimmed).mid(at + 1);
    // Most domains are written in lower case already: keep the shared string then.
    if (std::none_of(domain.cbegin(), domain.cend(), [](QChar c) { return c.isUpper(); }))
        return trimmed;
    return trimmed.left(at + 1) + domain.toString().toLower();
}

bool isRoleAddress(const QString &emailKey)
{
    static const QSet<QString> roles = {
        QStringLiteral("abuse"),      QStringLiteral("admin"),      QStringLiteral("administrator"),
        QStringLiteral("billing"),    QStringLiteral("contact"),    QStringLiteral("do-not-reply"),
        QStringLiteral("donotreply"), QStringLiteral("enquiries"),  QStringLiteral("help"),
        QStringLiteral("hello"),      QStringLiteral("hostmaster"), QStringLiteral("info"),
        QStringLiteral("inquiries"),  QStringLiteral("mail"),       QStringLiteral("mailer-daemon"),
        QStringLiteral("marketing"),  QStringLiteral("no-reply"),   QStringLiteral("noreply"),
        QStringLiteral("office"),     QStringLiteral("postmaster"), QStringLiteral("press"),
        QStringLiteral("root"),       QStringLiteral("sales"),      QStringLiteral("service"),
        QStringLiteral("support"),    QStringLiteral("team"),       QStringLiteral("webmaster"),
    };
    QString local = emailKey.left(emailKey.lastIndexOf(QLatin1Char('@'))).toLower();
    // "support+tickets@" is still the support desk.
    const qsizetype tag = local.indexOf(QLatin1Char('+'));
    if (tag > 0)
        local.truncate(tag);
    return roles.contains(local);
}

static QString asciiDigits(const QString &number)
{
    QString digits;
    digits.reserve(number.size());
    for (QChar c : number) {
        if (c.isDigit())
            digits.append(QLatin1Char(char('0' + c.digitValue())));
    }
    return digits;
}

PhoneTail phoneTail(const QString &number)
{
    // Six digits: the shortest national number that the trunk and international prefixes
    // of any form of writing leave untouched at the end.
    constexpr quint64 tailDigits = 1000000;
    PhoneTail result;
    quint64 tail = 0;
    quint64 fingerprint = 14695981039346656037ull; // FNV-1a
    for (QChar c : number) {
        if (c.isLetter())
            return PhoneTail(); // 1-800-FLOWERS, "ext. 12": only the parser reads them right
        if (c == QLatin1Char('#') || c == QLatin1Char(';') || c == QLatin1Char(','))
            break; // an extension follows
        if (!c.isDigit() && c != QLatin1Char('+'))
            continue;
        const int digit = c.isDigit() ? c.digitValue() : 10;
        fingerprint = (fingerprint ^ quint64(digit)) * 1099511628211ull;
        if (digit == 10)
            continue;
        tail = (tail * 10 + quint64(digit)) % tailDigits;
        ++result.digits;
    }
    // The count keeps "012" apart from "12"; +1 keeps every tail apart from "parse it always".
    result.tail = (quint64(qMin(result.digits, 6) + 1) << 20) | tail;
    result.fingerprint = fingerprint;
    return result;
}

static i18n::phonenumbers::PhoneNumberUtil *phoneNumberUtil()
{
    using i18n::phonenumbers::PhoneNumberUtil;
    static PhoneNumberUtil *const util = [] {
        PhoneNumberUtil *instance = PhoneNumberUtil::GetInstance();
        // Numbers that don't parse are expected here; the library must not print about them.
        instance->SetLogger(new i18n::phonenumbers::NullLogger);
        return instance;
    }();
    return util;
}

QString phoneKey(const QString &number, const QString &region)
{
    using i18n::phonenumbers::PhoneNumberUtil;
    PhoneNumberUtil *util = phoneNumberUtil();
    i18n::phonenumbers::PhoneNumber parsed;
    // "ZZ" is the library's unknown region: only numbers with a country code parse.
    const std::string regionCode = region.isEmpty() ? std::string("ZZ") : region.toUpper().toStdString();
    if (util->Parse(number.toStdString(), regionCode, &parsed) == PhoneNumberUtil::NO_PARSING_ERROR
        && util->IsPossibleNumber(parsed)) {
        std::string e164;
        util->Format(parsed, PhoneNumberUtil::E164, &e164);
        return QString::fromStdString(e164);
    }
    const QString digits = asciiDigits(number);
    return digits.size() >= 8 ? QLatin1Char('#') + digits : QString();
}

QString systemPhoneRegion()
{
    const QLocale::Territory territory = QLocale::system().territory();
    return territory == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(territory);
}

} // namespace Amicor::MatchKeys
