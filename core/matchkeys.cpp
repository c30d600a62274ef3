// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchkeys_p.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QThreadPool>
#include <QtCore/QSet>
#include <QtCore/QVarLengthArray>
#include <QtCore/QStringList>

#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace Amicor::MatchKeys
{

// Apostrophes join the parts of a name ("O'Brien" is "OBrien"); other punctuation
// separates words ("Müller,Anna", "Jean-Luc").
static bool isApostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QChar(0x02BC) || c == QLatin1Char('`');
}

// The Latin letters up to U+024F without their accents, from their compatibility
// decomposition; 0 where that is more than a letter and marks (the ligature "ĳ").
static char16_t baseLetter(char16_t c)
{
    constexpr char16_t first = 0xC0;
    constexpr char16_t last = 0x24F;
    static const auto table = [] {
        std::array<char16_t, last - first + 1> bases{};
        for (char16_t letter = first; letter <= last; ++letter) {
            const QString decomposed = QString(QChar(letter)).normalized(QString::NormalizationForm_KD);
            const bool onlyMarks = std::all_of(decomposed.cbegin() + 1, decomposed.cend(), [](QChar m) { return m.isMark(); });
            bases[letter - first] = !decomposed.isEmpty() && onlyMarks ? decomposed.at(0).unicode() : 0;
        }
        return bases;
    }();
    if (c < 0x80)
        return c;
    return c >= first && c <= last ? table[c - first] : 0;
}

QString nameKey(const QString &name)
{
    // Compatibility decomposition (NFKD) is NFKC with the accents split off as marks, which
    // are then dropped. Most names are Latin letters, whose bases a table knows.
    QString letters;
    letters.reserve(name.size());
    const auto addLetters = [&letters](const QString &text, bool decomposed) {
        for (QChar c : text) {
            if (!decomposed) {
                const char16_t base = baseLetter(c.unicode());
                if (base == 0)
                    return false;
                c = QChar(base);
            }
            if (c.isLetterOrNumber())
                letters.append(c.toCaseFolded());
            else if (c.isMark() || isApostrophe(c))
                continue;
            else if (!letters.isEmpty() && !letters.endsWith(QLatin1Char(' ')))
                letters.append(QLatin1Char(' '));
        }
        return true;
    };
    if (!addLetters(name, false)) {
        letters.clear();
        addLetters(name.normalized(QString::NormalizationForm_KD).toCaseFolded(), true);
    }
    if (letters.endsWith(QLatin1Char(' ')))
        letters.chop(1);

    // Word order doesn't count: sort the words, unless they are in order already.
    QVarLengthArray<QStringView, 8> words;
    for (QStringView word : QStringView(letters).split(QLatin1Char(' ')))
        words.append(word);
    if (std::is_sorted(words.cbegin(), words.cend()))
        return letters;
    std::sort(words.begin(), words.end());
    QString key;
    key.reserve(letters.size());
    for (QStringView word : words) {
        if (!key.isEmpty())
            key.append(QLatin1Char(' '));
        key.append(word);
    }
    return key;
}

QString emailKey(const QString &address, LocalPart localPart)
{
    QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        trimmed.remove(0, 7);
    const qsizetype at = trimmed.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == trimmed.size() - 1)
        return QString();
    const QStringView lowered = localPart == LocalPart::Exact ? QStringView(trimmed).mid(at + 1) : QStringView(trimmed);
    // Most addresses are written in lower case already: keep the shared string then.
    if (std::none_of(lowered.cbegin(), lowered.cend(), [](QChar c) { return c.isUpper(); }))
        return trimmed;
    return trimmed.left(trimmed.size() - lowered.size()) + lowered.toString().toLower();
}

// A number as written in contacts: digits and the signs around them, at least 3 digits.
static bool looksLikeNumber(QStringView text)
{
    int digits = 0;
    for (QChar c : text) {
        if (c.isDigit())
            ++digits;
        else if (!c.isSpace() && !QStringView(u"+-()./").contains(c))
            return false;
    }
    return digits >= 3;
}

NameParts nameParts(const QString &name)
{
    NameParts parts;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || looksLikeNumber(trimmed) || (!trimmed.contains(QLatin1Char(' ')) && !emailKey(trimmed).isEmpty()))
        return parts;
    // "Family, Given" puts the family name first; otherwise it is the last word.
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    const QString familyPart = comma > 0 ? trimmed.left(comma) : trimmed;
    const QString givenPart = comma > 0 ? trimmed.mid(comma + 1) : trimmed;
    // nameKey() sorts words; take each part's words one by one to keep their order.
    const auto words = [](const QString &text) {
        QStringList list;
        for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString key = nameKey(word);
            if (!key.isEmpty())
                list.append(key.split(QLatin1Char(' ')));
        }
        return list;
    };
    // Titles before a name and suffixes after it name no one: "Dr. Jörg Schmidt", "John Smith Jr.".
    static const QSet<QString> titles = {QStringLiteral("dr"),   QStringLiteral("prof"), QStringLiteral("mr"),
                                         QStringLiteral("mrs"),  QStringLiteral("ms"),   QStringLiteral("herr"),
                                         QStringLiteral("frau"), QStringLiteral("mme"),  QStringLiteral("mlle"),
                                         QStringLiteral("sra"),  QStringLiteral("dott"), QStringLiteral("ing")};
    static const QSet<QString> suffixes = {QStringLiteral("jr"), QStringLiteral("sr"), QStringLiteral("ii"),
                                           QStringLiteral("iii"), QStringLiteral("phd"), QStringLiteral("md")};
    const auto trimmedWords = [](QStringList list) {
        while (list.size() > 1 && titles.contains(list.constFirst()))
            list.removeFirst();
        while (list.size() > 1 && suffixes.contains(list.constLast()))
            list.removeLast();
        return list;
    };
    const QStringList familyWords = trimmedWords(words(familyPart));
    const QStringList givenWords = comma > 0 ? trimmedWords(words(givenPart)) : familyWords;
    if (familyWords.isEmpty())
        return parts;
    parts.anyone = false;
    parts.family = familyWords.constLast();
    parts.given = givenWords.isEmpty() ? parts.family : givenWords.constFirst();
    return parts;
}

bool compatibleNames(const NameParts &name, const NameParts &other)
{
    if (name.anyone || other.anyone)
        return true;
    // A single word may be a given name or a family name.
    const bool single = name.given == name.family;
    const bool otherSingle = other.given == other.family;
    const auto givenAgree = [](const QString &a, const QString &b) {
        return a == b || (a.size() == 1 && b.startsWith(a)) || (b.size() == 1 && a.startsWith(b));
    };
    if (single || otherSingle) {
        const NameParts &one = single ? name : other;
        const NameParts &two = single ? other : name;
        return one.family == two.family || (!(single && otherSingle) && givenAgree(one.given, two.given) && one.given.size() > 1);
    }
    return name.family == other.family && givenAgree(name.given, other.given);
}

bool isRoleAddress(const QString &emailKey)
{
    // Sorted, for a binary search that compares without regard to case.
    static constexpr QLatin1String roles[] = {
        QLatin1String("abuse"),      QLatin1String("admin"),      QLatin1String("administrator"),
        QLatin1String("billing"),    QLatin1String("contact"),    QLatin1String("do-not-reply"),
        QLatin1String("donotreply"), QLatin1String("enquiries"),  QLatin1String("hello"),
        QLatin1String("help"),       QLatin1String("hostmaster"), QLatin1String("info"),
        QLatin1String("inquiries"),  QLatin1String("mail"),       QLatin1String("mailer-daemon"),
        QLatin1String("marketing"),  QLatin1String("no-reply"),   QLatin1String("noreply"),
        QLatin1String("office"),     QLatin1String("postmaster"), QLatin1String("press"),
        QLatin1String("root"),       QLatin1String("sales"),      QLatin1String("service"),
        QLatin1String("support"),    QLatin1String("team"),       QLatin1String("webmaster"),
    };
    QStringView local = QStringView(emailKey).left(emailKey.lastIndexOf(QLatin1Char('@')));
    // "support+tickets@" is still the support desk.
    const qsizetype tag = local.indexOf(QLatin1Char('+'));
    if (tag > 0)
        local.truncate(tag);
    const auto less = [](QLatin1String role, QStringView text) { return role.compare(text, Qt::CaseInsensitive) < 0; };
    const auto found = std::lower_bound(std::cbegin(roles), std::cend(roles), local, less);
    return found != std::cend(roles) && found->compare(local, Qt::CaseInsensitive) == 0;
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

// Each task of the pool gives ids to the keys of one share of the hash values, in their
// order, so that the ids don't depend on the threads' timing.
QList<int> ids(const QStringList &keys, int *count)
{
    const int shares = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    const qsizetype size = keys.size();
    QList<int> shareOf(size);
    QList<int> result(size, -1);
    int *share = shareOf.data();
    int *id = result.data();
    constexpr qsizetype chunk = 4096;
    QList<qsizetype> starts;
    for (qsizetype start = 0; start < size; start += chunk)
        starts.append(start);
    QtConcurrent::blockingMap(starts, [&](qsizetype start) {
        for (qsizetype i = start; i < std::min(start + chunk, size); ++i)
            share[i] = keys.at(i).isEmpty() ? -1 : int(qHash(keys.at(i)) % size_t(shares));
    });
    QList<int> sizeOfShare(shares, 0);
    int *sizes = sizeOfShare.data();
    QList<int> tasks(shares);
    std::iota(tasks.begin(), tasks.end(), 0);
    QtConcurrent::blockingMap(tasks, [&](int task) {
        QHash<QString, int> idOfKey;
        for (qsizetype i = 0; i < size; ++i) {
            if (share[i] != task)
                continue;
            int &slot = idOfKey[keys.at(i)]; // one up: 0 is a key not seen before
            if (slot == 0)
                slot = int(idOfKey.size());
            id[i] = slot - 1;
        }
        sizes[task] = int(idOfKey.size());
    });
    QList<int> firstOfShare(shares, 0);
    std::partial_sum(sizeOfShare.cbegin(), sizeOfShare.cend() - 1, firstOfShare.begin() + 1);
    for (qsizetype i = 0; i < size; ++i) {
        if (share[i] >= 0)
            id[i] += firstOfShare.at(share[i]);
    }
    *count = firstOfShare.constLast() + sizeOfShare.constLast();
    return result;
}

QString systemPhoneRegion()
{
    const QLocale::Territory territory = QLocale::system().territory();
    return territory == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(territory);
}

} // namespace Amicor::MatchKeys
