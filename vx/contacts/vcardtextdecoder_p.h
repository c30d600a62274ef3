// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringDecoder>

#include <optional>

namespace VxContacts
{
/*!
    Turns bytes into text by their CHARSET, with sensible defaults: UTF-8 without a
    charset; and where the card is vCard 2.1 (whose default is not UTF-8) or names a
    charset Qt does not know, bytes that are no valid UTF-8 are read as Windows-1252,
    which is what such files almost always are. Otherwise invalid bytes become U+FFFD.
*/
class VCardTextDecoder
{
public:
    //! \a legacy: the card is vCard 2.1, whose text need not be UTF-8.
    QString decode(QByteArrayView bytes, QByteArrayView charset, bool legacy);

private:
    QStringDecoder *decoderFor(QByteArrayView charset);

    QByteArray m_charset;
    std::optional<QStringDecoder> m_decoder;
    std::optional<QStringDecoder> m_windows1252;
};

} // namespace VxContacts
