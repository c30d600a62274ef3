// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include "phonenumber.h"
#include "vcardproperty.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstddef>

namespace VxContacts
{
// The byte-level tests of the reader, and the text forms shared by reader and writer.
namespace VCardSyntax
{
constexpr char toUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// True when \a bytes equals the upper-case ASCII \a word, regardless of case.
inline bool equalsWord(QByteArrayView bytes, const char *word, qsizetype size)
{
    if (bytes.size() != size)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (toUpperAscii(bytes[i]) != word[i])
            return false;
    }
    return true;
}

// The literal's length is known at compile time; these are called for every line.
template<std::size_t N>
inline bool equalsWord(QByteArrayView bytes, const char (&word)[N])
{
    return equalsWord(bytes, word, N - 1);
}

template<std::size_t N>
inline bool startsWithWord(QByteArrayView bytes, const char (&word)[N])
{
    return bytes.size() >= qsizetype(N - 1) && equalsWord(bytes.first(N - 1), word, N - 1);
}

inline bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '_';
}

inline bool isValidName(QByteArrayView name, bool allowDots)
{
    if (name.isEmpty())
        return false;
    for (char c : name) {
        if (!isNameChar(c) && !(allowDots && c == '.'))
            return false;
    }
    return true;
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

inline bool isBase64Line(QByteArrayView line)
{
    for (char c : line) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '+' || c == '/' || c == '=' || isBlank(c);
        if (!ok)
            return false;
    }
    return true;
}

//! True for a property, parameter or group name the writer can put on a line.
bool isValidName(QStringView name, bool allowDots = false);

/*!
    A parameter value as written: RFC 6868 escapes (^^, ^', ^n) and quotes when it
    holds one of , ; :
*/
QString encodeParameterValue(QStringView value);

/*!
    The parameters as written on a line, without the leading ';': names in upper case
    and in sorted order, values in the order given, empty values and parameters left out.
    Equal parameter sets give equal texts, which is what makes the text comparable.
*/
QString formatParameters(const VCardProperty::Parameters &parameters);

//! Reads back a text made by formatParameters().
VCardProperty::Parameters parseParameters(QStringView text);

//! The TEL type named \a name (ASCII, any case), or 0; the reader's form of PhoneNumber::typeFromName().
PhoneNumber::Type phoneTypeFromName(QByteArrayView name);
} // namespace VCardSyntax
} // namespace VxContacts
