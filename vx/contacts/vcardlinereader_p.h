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

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

namespace VxContacts
{
//! Physical and logical lines over the bytes of the file, without copying them.
class VCardLineReader
{
public:
    explicit VCardLineReader(const QByteArray &data)
        : m_begin(data.constData())
        , m_pos(data.constData())
        , m_end(data.constData() + data.size())
    {
        if (data.startsWith("\xEF\xBB\xBF"))
            m_pos += 3;
    }

    bool atEnd() const { return m_pos >= m_end; }
    //! Where the next line begins, counted in bytes from the start of the data.
    qsizetype offset() const { return m_pos - m_begin; }

    QByteArrayView physicalLine()
    {
        const char *start = m_pos;
        const char *p = start;
        while (p < m_end && *p != '\n' && *p != '\r')
            ++p;
        const QByteArrayView line(start, p - start);
        if (p < m_end) {
            if (*p == '\r' && p + 1 < m_end && p[1] == '\n')
                ++p;
            ++p;
        }
        m_pos = p;
        return line;
    }

    //! The next line with its continuation lines joined; copied into \a scratch only when folded.
    QByteArrayView logicalLine(QByteArray &scratch)
    {
        const QByteArrayView first = physicalLine();
        if (!continues())
            return first;
        scratch.clear();
        scratch.append(first.data(), first.size());
        while (continues()) {
            const QByteArrayView next = physicalLine();
            scratch.append(next.data() + 1, next.size() - 1);
        }
        return QByteArrayView(scratch);
    }

    /*!
        Reads the line that begins at \a begin again as a quoted-printable one. A soft
        line break ("=" at the end of a physical line, once the value has begun) joins
        the next physical line as it is, its leading blank included, as RFC 2045 says;
        folding only applies where no soft break is. A line "END:VCARD" is never taken:
        it means the writer left a stray "=" at the end.
    */
    QByteArrayView quotedPrintableLine(qsizetype begin, QByteArray &scratch)
    {
        m_pos = m_begin + begin;
        const QByteArrayView first = physicalLine();
        scratch.clear();
        scratch.append(first.data(), first.size());
        bool inValue = first.contains(':');
        while (!atEnd()) {
            const char *mark = m_pos;
            const bool softBreak = inValue && scratch.endsWith('=');
            if (!softBreak && !continues())
                break;
            const QByteArrayView next = physicalLine();
            if (softBreak) {
                if (VCardSyntax::equalsWord(next.trimmed(), "END:VCARD")) {
                    m_pos = mark;
                    break;
                }
                scratch.chop(1);
                scratch.append(next.data(), next.size());
            } else {
                scratch.append(next.data() + 1, next.size() - 1);
            }
            inValue = inValue || next.contains(':');
        }
        return QByteArrayView(scratch);
    }

    /*!
        Joins the lines of a vCard 2.1 base64 value that are not indented: they run on
        until an empty line or a line that is not base64 (the next property). A folded
        property whose first part happens to look like base64 is recognised by its colon.
    */
    QByteArrayView joinBase64(QByteArrayView text, QByteArray &scratch)
    {
        bool copied = text.data() == scratch.constData();
        QByteArray candidateScratch;
        while (!atEnd()) {
            const char *mark = m_pos;
            const QByteArrayView next = logicalLine(candidateScratch);
            if (next.isEmpty())
                break;
            if (!VCardSyntax::isBase64Line(next)) {
                m_pos = mark;
                break;
            }
            if (!copied) {
                scratch = text.toByteArray();
                copied = true;
            }
            scratch.append(next.data(), next.size());
        }
        return copied ? QByteArrayView(scratch) : text;
    }

private:
    bool continues() const { return m_pos < m_end && VCardSyntax::isBlank(*m_pos); }

    const char *const m_begin;
    const char *m_pos;
    const char *const m_end;
};

} // namespace VxContacts
