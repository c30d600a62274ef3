// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>

/*!
    Lays out rows of cells as aligned columns for a terminal \a width columns wide:
    columns that don't fit are narrowed, widest first, and a value cut short ends in "…".
    Columns of values meant to be typed back (PERSON, CONTACT, UNMERGED, FROM PERSON,
    APART FROM, FROM, TO) are never narrowed: a line too long for them wraps instead.
    Cells must already be free of control characters. Wide (East Asian) characters count
    as two columns.
*/
class TableFormatter
{
public:
    explicit TableFormatter(const QStringList &headers);

    void addRow(const QStringList &cells);
    //! A blank line after the rows added so far.
    void addBreak();
    bool isEmpty() const { return m_rows.isEmpty(); }

    //! The table, with a header line, each line ending in a line break.
    QString format(int width) const;

    //! The width of the terminal on standard output, or 80 when it can't be told.
    static int terminalWidth();
    //! How many terminal columns \a text takes.
    static int displayWidth(const QString &text);
    //! \a text cut to at most \a width columns, ending in "…" when it was cut.
    static QString elided(const QString &text, int width);

private:
    QStringList m_headers;
    QList<QStringList> m_rows; // an empty row is a break
};
