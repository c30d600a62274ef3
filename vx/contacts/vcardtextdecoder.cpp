// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardtextdecoder_p.h"
#include "vcardsyntax_p.h"
#include "vxcontactslogging_p.h"

namespace VxContacts
{
using namespace VCardSyntax;

namespace
{
/*!
    The UTF-16, UTF-32 and UTF-7 decoders pass unpaired surrogates through; no UTF-8
    can carry them, so they would turn into '?' when the text is written. They become
    U+FFFD, as invalid bytes do.
*/
void replaceLoneSurrogates(QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        text[i] = QChar::ReplacementCharacter;
    }
}
} // namespace

QString VCardTextDecoder::decode(QByteArrayView bytes, QByteArrayView charset, bool legacy)
{
    if (bytes.isEmpty())
        return QString();
    if (!charset.isEmpty() && !equalsWord(charset, "UTF-8") && !equalsWord(charset, "UTF8")
        && !equalsWord(charset, "US-ASCII") && !equalsWord(charset, "ASCII")) {
        if (QStringDecoder *decoder = decoderFor(charset)) {
            // Stateful charsets (UTF-7, ISO-2022) must not carry a cut-off sequence from
            // one value into the next: every value decodes the same, wherever it stands.
            decoder->resetState();
            QString text = decoder->decode(bytes);
            replaceLoneSurrogates(text);
            return text;
        }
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
    m_windows1252->resetState();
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
