// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

namespace VxContacts
{
/*!
    \internal
    A numbered sequence of texts kept back to back in one string, with the end of each
    beside it: two allocations however many texts there are. Address books are held by
    the ten thousand, and a card's dozen short texts as separate strings cost more in
    allocation headers and padding than in characters.

    A text past count() reads as empty; setting one there first fills the gap with empty
    texts. Reading a text as a QString copies it (except a text that fills the whole
    string, which is shared); view() does not copy.
*/
class PackedTexts
{
public:
    qsizetype count() const { return m_ends.size(); }

    QStringView view(qsizetype index) const
    {
        if (index < 0 || index >= m_ends.size())
            return {};
        const qsizetype start = startOf(index);
        return QStringView(m_text).sliced(start, m_ends.at(index) - start);
    }

    QString at(qsizetype index) const;
    void set(qsizetype index, QStringView text);

    //! Replaces every text with \a texts, packed without spare capacity.
    void assign(const QStringView *texts, qsizetype count);
    //! Appends \a texts after the last one.
    void append(const QStringView *texts, qsizetype count);
    //! Drops the texts from \a count on, or appends empty ones up to it.
    void resize(qsizetype count);

    //! Equal when every text is, a missing text counting as empty.
    bool operator==(const PackedTexts &other) const;
    bool operator!=(const PackedTexts &other) const { return !(*this == other); }

private:
    qsizetype startOf(qsizetype index) const { return index == 0 ? 0 : m_ends.at(index - 1); }

    QString m_text;
    QList<quint32> m_ends;
};

} // namespace VxContacts
