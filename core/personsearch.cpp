// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsearch.h"

#include "matchkeys_p.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace Amicor
{

static bool looksLikeNumber(const QString &term)
{
    // Digits with the signs people write numbers with; a name or an address never is.
    static const QRegularExpression number(QStringLiteral("^[+0-9 ()./-]*[0-9][+0-9 ()./-]*$"));
    return number.match(term).hasMatch();
}

static QString digitsOf(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(QLatin1Char(char('0' + c.digitValue())));
    }
    return digits;
}

PersonSearch::PersonSearch(const QString &term, const QString &phoneRegion)
    : m_term(term)
    , m_folded(folded(term.trimmed()))
    , m_region(phoneRegion)
{
    if (!m_folded.isEmpty() && looksLikeNumber(m_term.trimmed()))
        m_numberKeys = numberKeys(m_term, phoneRegion);
}

static bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

QString PersonSearch::folded(const QString &text)
{
    // ASCII has no decompositions and no marks: only its case is folded (most addresses and
    // many names, searched through in every row of a large book).
    if (isAscii(text))
        return text.toCaseFolded();
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString result;
    result.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            result.append(c);
    }
    return result.toCaseFolded();
}

QStringList PersonSearch::numberKeys(const QString &number, const QString &phoneRegion)
{
    QStringList keys;
    const QString digits = digitsOf(number);
    if (digits.isEmpty())
        return keys;
    // "+4930123456" when it parses, "#030123456" for the digits-only fallback: the
    // international form is the one that differs from the digits as written.
    const QString key = MatchKeys::phoneKey(number, phoneRegion);
    if (key.startsWith(QLatin1Char('+')) && key.mid(1) != digits)
        keys.append(key.mid(1));
    keys.append(digits);
    return keys;
}

QString PersonSearch::systemPhoneRegion()
{
    return MatchKeys::systemPhoneRegion();
}

bool PersonSearch::matchesFolded(const QString &foldedText) const
{
    return foldedText.contains(m_folded);
}

bool PersonSearch::matchesNumberKeys(const QStringList &keys) const
{
    return std::any_of(m_numberKeys.cbegin(), m_numberKeys.cend(), [&keys](const QString &wanted) {
        return std::any_of(keys.cbegin(), keys.cend(), [&wanted](const QString &key) { return key.contains(wanted); });
    });
}

bool PersonSearch::occursIn(const QString &text) const
{
    // ASCII text folds character by character: a comparison without regard to case finds
    // what folding it first would, without making a folded copy of every name and address
    // of the book. (The term is folded already, and folding it again changes nothing.)
    if (isAscii(text))
        return QStringView(text).contains(m_folded, Qt::CaseInsensitive);
    return matchesFolded(folded(text));
}

bool PersonSearch::matches(const QString &name, const QStringList &emails, const QStringList &numbers) const
{
    if (isEmpty())
        return true;
    if (occursIn(name))
        return true;
    if (std::any_of(emails.cbegin(), emails.cend(), [this](const QString &email) { return occursIn(email); }))
        return true;
    if (!isNumber())
        return false;
    // The term's region is the numbers' region: both are the user's.
    return std::any_of(numbers.cbegin(), numbers.cend(),
                       [this](const QString &number) { return matchesNumberKeys(numberKeys(number, m_region)); });
}

QLocale PersonSearch::nameLocale()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::English) : system;
}

QCollator PersonSearch::nameCollator(const QLocale &locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

} // namespace Amicor
