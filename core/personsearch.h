// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Amicor
{

/*!
    What users type to find a person, and the order in which persons are listed: the one
    rule that the apps' search fields and the people tool share.

    A term matches a person when it occurs in the person's name or in one of their e-mail
    addresses, without regard to case and accents ("mul" finds "Müller", "ANA@EX" finds
    "ana@example.org"). A term that looks like a phone number ("030 1234", "+49 30-1234")
    also matches a number that holds its digits, in the form written or in international
    form, so that "030 1234567" finds "+49 30 1234567" where the region is Germany.

    \code
    const PersonSearch search(field->text());
    if (search.matches(name, emails, numbers))
        ...
    \endcode

    A value type; usable from any thread.
*/
class AMICORCORE_EXPORT PersonSearch
{
public:
    /*!
        A search for \a term; \a phoneRegion (an ISO 3166 code) is the region of numbers
        written without a country code, by default that of the system locale.
    */
    explicit PersonSearch(const QString &term = QString(), const QString &phoneRegion = systemPhoneRegion());

    //! The term as given.
    QString term() const { return m_term; }
    //! The region of numbers written without a country code.
    QString phoneRegion() const { return m_region; }
    //! True for a term of blanks only, which matches everyone.
    bool isEmpty() const { return m_folded.isEmpty(); }
    //! True when the term is written like a phone number and is compared with numbers too.
    bool isNumber() const { return !m_numberKeys.isEmpty(); }

    //! Whether the term occurs in \a name, one of \a emails or one of \a numbers.
    bool matches(const QString &name, const QStringList &emails, const QStringList &numbers) const;

    //! Whether the term occurs in \a foldedText, a text already passed through folded().
    bool matchesFolded(const QString &foldedText) const;
    //! Whether the term, as a number, occurs in \a keys, what numberKeys() made of one number.
    bool matchesNumberKeys(const QStringList &keys) const;

    //! \a text without case and accents: compatibility decomposition, non-spacing marks dropped, case folded.
    static QString folded(const QString &text);
    /*!
        The digit strings under which \a number is compared: its international form (as the
        duplicate rules make it, without the "+") when it parses for \a phoneRegion, and the
        digits as written.
    */
    static QStringList numberKeys(const QString &number, const QString &phoneRegion);
    //! The region of the system locale, the default for phone numbers; empty when it names none.
    static QString systemPhoneRegion();

    /*!
        The locale whose collation orders names: the system's, or English where the system
        names none (the C locale would put every accented name after "Z").
    */
    static QLocale nameLocale();
    //! The collation of names: \a locale's, case-insensitive, digits compared as numbers.
    static QCollator nameCollator(const QLocale &locale = nameLocale());

private:
    //! Whether the term occurs in \a text, folded as folded() folds it.
    bool occursIn(const QString &text) const;

    QString m_term;
    QString m_folded;
    QString m_region;
    QStringList m_numberKeys; // empty unless the term looks like a number
};

} // namespace Amicor
