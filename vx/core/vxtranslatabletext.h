// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcore_export.h"

#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

#include <type_traits>

class QTranslator;
class VxTranslatableTextPrivate;

/*!
    A user-visible text, to be translated when it is turned into a string.

    Made by vxTranslatable() or vxTranslatableInContext() from a catalogue domain, an optional context and
    the English text. subs() fills the placeholders: the first call gives %1, the second
    %2, and so on up to %99, so a translation may reorder them ("%2, %1"). All
    placeholders are filled in one pass: an argument that contains "%2" itself stays as
    it is. A placeholder without an argument, %0, and a % not followed by a digit stay
    in the text.

    \code
    const QString name = vxTranslatableInContext("amicorvcard", "given-name family-name", "%1 %2")
                             .subs(given).subs(family).toString();
    \endcode

    The value is small and implicitly shared; subs() returns a new one. Use it on any
    thread, one copy per thread.
*/
class VXCORE_EXPORT VxTranslatableText
{
public:
    //! An empty text; toString() gives an empty string.
    VxTranslatableText();
    //! Shares the text of \a other.
    VxTranslatableText(const VxTranslatableText &other);
    //! Takes the text of \a other.
    VxTranslatableText(VxTranslatableText &&other) noexcept;
    //! Shares the text of \a other.
    VxTranslatableText &operator=(const VxTranslatableText &other);
    //! Takes the text of \a other.
    VxTranslatableText &operator=(VxTranslatableText &&other) noexcept;
    ~VxTranslatableText();

    //! Swaps this text with \a other.
    void swap(VxTranslatableText &other) noexcept { d.swap(other.d); }

    //! True for a text made of nothing (the default value).
    bool isEmpty() const;

    /*!
        The next argument. A positive \a fieldWidth aligns it right in that many
        characters, a negative one left, both padded with \a fillChar.
    */
    VxTranslatableText subs(const QString &argument, int fieldWidth = 0, QChar fillChar = u' ') const;

    //! An integral argument written in \a base (2 to 36), without grouping; zeros as
    //! \a fillChar go after a minus sign.
    template<typename Integer,
             std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>
                                  && !std::is_same_v<Integer, char> && !std::is_same_v<Integer, char16_t>
                                  && !std::is_same_v<Integer, char32_t> && !std::is_same_v<Integer, wchar_t>,
                              bool> = true>
    VxTranslatableText subs(Integer argument, int fieldWidth = 0, int base = 10, QChar fillChar = u' ') const
    {
        if constexpr (std::is_signed_v<Integer>)
            return subsSigned(qlonglong(argument), fieldWidth, base, fillChar);
        else
            return subsUnsigned(qulonglong(argument), fieldWidth, base, fillChar);
    }

    //! A floating-point argument, \a format and \a precision as for QString::number().
    template<typename Real, std::enable_if_t<std::is_floating_point_v<Real>, bool> = true>
    VxTranslatableText subs(Real argument, int fieldWidth = 0, char format = 'g', int precision = -1,
                           QChar fillChar = u' ') const
    {
        return subsDouble(double(argument), fieldWidth, format, precision, fillChar);
    }

    //! A character argument, aligned as for the string argument.
    VxTranslatableText subs(QChar argument, int fieldWidth = 0, QChar fillChar = u' ') const;

    //! The translation of the text, or the text itself, with the arguments filled in.
    QString toString() const;
    //! The text as written in the code, without arguments.
    QString untranslatedText() const;

private:
    VxTranslatableText(const char *domain, const char *context, const char *text);
    VxTranslatableText subsSigned(qlonglong argument, int fieldWidth, int base, QChar fillChar) const;
    VxTranslatableText subsUnsigned(qulonglong argument, int fieldWidth, int base, QChar fillChar) const;
    VxTranslatableText subsDouble(double argument, int fieldWidth, char format, int precision, QChar fillChar) const;
    VxTranslatableText withArgument(const QString &argument) const;

    friend VXCORE_EXPORT VxTranslatableText vxTranslatable(const char *domain, const char *text);
    friend VXCORE_EXPORT VxTranslatableText vxTranslatableInContext(const char *domain, const char *context, const char *text);

    QSharedDataPointer<VxTranslatableTextPrivate> d;
};

Q_DECLARE_SHARED(VxTranslatableText)

//! \a text (UTF-8) of the catalogue \a domain, without context.
VXCORE_EXPORT VxTranslatableText vxTranslatable(const char *domain, const char *text);
//! \a text (UTF-8) of the catalogue \a domain, in \a context (such as "@title:column").
VXCORE_EXPORT VxTranslatableText vxTranslatableInContext(const char *domain, const char *context, const char *text);

/*!
    The catalogues behind VxTranslatableText, one list of translators per domain.

    A text is looked up with its context and text in the translators installed for its
    domain, the last installed first, then in the catalogues found on disk: the first time
    a domain is asked for, the files "<domain>_<language>.qm" for the UI languages of
    QLocale::system() are loaded from the "locale" folders of the generic data locations
    (QStandardPaths::GenericDataLocation). Without a translation the text itself is used.
    Look-ups may come from any thread.
*/
namespace VxTranslations
{
//! Adds \a translator, which stays owned by the caller, to the catalogues of \a domain; false for a null translator.
VXCORE_EXPORT bool installTranslator(const QString &domain, QTranslator *translator);
//! Takes \a translator out of the catalogues of \a domain; false if it was not installed there.
VXCORE_EXPORT bool removeTranslator(const QString &domain, QTranslator *translator);
//! The translation of \a text, or a null string when the catalogues of \a domain have none.
VXCORE_EXPORT QString translate(const char *domain, const char *context, const char *text);
}
