// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include "vcardsyntax_p.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QVarLengthArray>

#include <cstddef>

namespace VxContacts
{
//! The transfer encoding of a line's value.
enum class VCardEncoding { None, QuotedPrintable, Base64 };

namespace VCardLexer
{
inline VCardEncoding encodingFromName(QByteArrayView name)
{
    using namespace VCardSyntax;
    if (equalsWord(name, "QUOTED-PRINTABLE") || equalsWord(name, "QP"))
        return VCardEncoding::QuotedPrintable;
    if (equalsWord(name, "B") || equalsWord(name, "BASE64"))
        return VCardEncoding::Base64;
    return VCardEncoding::None;
}

//! True for a vCard 2.1 bare parameter that names a transfer encoding rather than a type.
inline bool isBareEncoding(QByteArrayView value)
{
    using namespace VCardSyntax;
    return equalsWord(value, "QUOTED-PRINTABLE") || equalsWord(value, "BASE64") || equalsWord(value, "8BIT")
        || equalsWord(value, "7BIT");
}
} // namespace VCardLexer

//! One parameter value; a value listed as "TYPE=a,b" gives two with the same name.
struct VCardParam
{
    QByteArrayView name; //!< empty for a vCard 2.1 bare parameter ("TEL;HOME:")
    QByteArrayView value;
};

/*!
    \internal
    One unfolded content line, split into views of its bytes: nothing is copied.
*/
struct VCardContentLine
{
    QByteArrayView group;
    QByteArrayView name;
    QByteArrayView value;
    QVarLengthArray<VCardParam, 8> params;

    VCardEncoding encoding = VCardEncoding::None;
    QByteArrayView charset;

    template<std::size_t N>
    bool isNamed(const char (&upperName)[N]) const
    {
        return VCardSyntax::equalsWord(name, upperName);
    }

    /*!
        Splits the unfolded line \a text into group, name, parameters and value. Quotes
        protect ':' ';' and ',' inside parameter values; when a stray quote would swallow
        the colon the line is split again without regard to quotes. False for a line with
        no colon or a malformed name.
    */
    bool split(QByteArrayView text, bool honourQuotes = true);
};

} // namespace VxContacts
