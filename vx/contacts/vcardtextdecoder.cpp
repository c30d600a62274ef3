// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardtextdecoder_p.h"
#include "vcardsyntax_p.h"
#include "vxcontactslogging_p.h"

namespace VxContacts
{
using namespace VCardSyntax;

QString VCardTextDecoder::decode(QByteArrayView bytes, QByteArrayView charset, bool legacy)
{
    if (bytes.isEmpty())
        return QString();
    if (!charset.isEmpty() && !equalsWord(charset, "UTF-8") && !equalsWord(charset, "UTF8")
        && !equalsWord(charset, "US-ASCII") && !equalsWord(charset, "ASCII")) {
        if (QStringDecoder *decoder = decoderFor(charset))
            return decoder->decode(bytes);
        legacy = true;
    }
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), bytes.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError() || !legacy)
        return text;
    if (!m_windows1252) {
        m_windows1252.emplace("windows-1252", QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        if (!m_windows1252->isValid())
            m_windows1252.emplace(QStringDecoder::Latin1, QStringDecoder::Flag::Stateless);
    }
    return m_windows1252->decode(bytes);
}

QStringDecoder *VCardTextDecoder::decoderFor(QByteArrayView charset)
{
    if (QByteArrayView(m_charset) != charset || !m_decoder) {
        m_charset = charset.toByteArray();
        m_decoder.emplace(m_charset.constData(), QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        if (!m_decoder->isValid())
            qCDebug(lcVxContacts) << "unknown charset" << m_charset;
    }
    return m_decoder->isValid() ? &*m_decoder : nullptr;
}

} // namespace VxContacts
