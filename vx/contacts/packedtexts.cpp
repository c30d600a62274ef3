// SPDX-License-Identifier: LGPL-2.1-or-later
#include "packedtexts_p.h"

#include <algorithm>

namespace VxContacts
{
// Stores and compares texts that lie back to back in m_text, with m_ends holding where each one
// stops. A text starts where the one before it ends, so "Ann", "" and "Lee" become "AnnLee" with
// the ends 3, 3 and 6. Every change has to keep both members in step, with the last end equal to
// the length of m_text.
QString PackedTexts::at(qsizetype index) const
{
    const QStringView text = view(index);
    if (text.isEmpty())
        return QString();
    if (text.size() == m_text.size())
        return m_text;
    return text.toString();
}

void PackedTexts::set(qsizetype index, QStringView text)
{
    if (index < 0)
        return;
    if (index >= m_ends.size()) {
        if (text.isEmpty())
            return; // reads as empty already
        // Gap texts get the current length as their end, which makes them empty.
        m_ends.resize(index + 1, quint32(m_text.size()));
    }
    const qsizetype start = startOf(index);
    const qsizetype oldSize = m_ends.at(index) - start;
    m_text.replace(start, oldSize, text.data(), text.size());
    const qsizetype delta = text.size() - oldSize;
    // Ends before index stay valid; this one and all later ones move by the change in length.
    for (qsizetype i = index; i < m_ends.size(); ++i)
        m_ends[i] = quint32(m_ends.at(i) + delta);
    m_text.squeeze();
}

void PackedTexts::assign(const QStringView *texts, qsizetype count)
{
    m_text.clear();
    m_ends.clear();
    append(texts, count);
}

void PackedTexts::append(const QStringView *texts, qsizetype count)
{
    qsizetype total = m_text.size();
    for (qsizetype i = 0; i < count; ++i)
        total += texts[i].size();
    QString text(total, Qt::Uninitialized);
    QChar *out = std::copy(m_text.cbegin(), m_text.cend(), text.data());
    QList<quint32> ends;
    ends.reserve(m_ends.size() + count);
    ends.append(m_ends);
    for (qsizetype i = 0; i < count; ++i) {
        out = std::copy(texts[i].begin(), texts[i].end(), out);
        ends.append(quint32(out - text.constData()));
    }
    // The old string is released only now, so the views passed in may point into it.
    m_text = total ? std::move(text) : QString();
    m_ends = std::move(ends);
}

void PackedTexts::resize(qsizetype count)
{
    count = std::max<qsizetype>(count, 0);
    if (count > m_ends.size()) {
        m_ends.reserve(count);
        m_ends.resize(count, quint32(m_text.size()));
        return;
    }
    // With the ends 3, 3 and 6, a count of 2 cuts the string at 3.
    m_text.truncate(startOf(count));
    m_text.squeeze();
    m_ends.resize(count);
    m_ends.squeeze();
}

bool PackedTexts::operator==(const PackedTexts &other) const
{
    // Equal ends mean equal boundaries, so one string comparison settles it.
    if (m_ends == other.m_ends)
        return m_text == other.m_text;
    const qsizetype count = std::max(m_ends.size(), other.m_ends.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (view(i) != other.view(i))
            return false;
    }
    return true;
}

} // namespace VxContacts
