// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tableformatter.h"

#include <QtCore/QStringView>

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

namespace
{
// Stores rows of cells and turns them into padded plain text in one go. addRow() and addBreak()
// only append to the stored rows, where an empty list stands for a blank line; format() then
// measures every cell, narrows columns to the given width and writes the lines. Cutting and
// padding both count columns through charWidth(), which keeps the columns aligned.
constexpr int s_gap = 2;
constexpr int s_narrowestColumn = 6;
const QChar s_ellipsis(0x2026);

bool isWide(char32_t c)
{
    // The East Asian wide and fullwidth blocks a terminal draws two columns wide.
    return (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf && c != 0x303f) || (c >= 0xac00 && c <= 0xd7a3)
        || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60)
        || (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1faff) || (c >= 0x20000 && c <= 0x3fffd);
}

// Columns of values that users type back into commands: never cut, or what they type
// would name nobody.
bool isTypedBack(const QString &header)
{
    // Compared exactly, case included: a header spelled differently makes its column one that may
    // be cut.
    static const QStringList headers{QStringLiteral("PERSON"), QStringLiteral("CONTACT"), QStringLiteral("UNMERGED"),
                                     QStringLiteral("FROM PERSON"), QStringLiteral("APART FROM"), QStringLiteral("FROM"),
                                     QStringLiteral("TO")};
    return headers.contains(header);
}

int charWidth(char32_t c)
{
    // Combining marks and format characters add no column: "e" followed by U+0301 takes one, not
    // two.
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || category == QChar::Other_Format)
        return 0;
    return isWide(c) ? 2 : 1;
}
}

TableFormatter::TableFormatter(const QStringList &headers)
    : m_headers(headers)
{
}

void TableFormatter::addRow(const QStringList &cells)
{
    // A row without cells becomes one empty cell, since an empty list would count as a break.
    m_rows.append(cells.isEmpty() ? QStringList{QString()} : cells);
}

void TableFormatter::addBreak()
{
    // No break comes before the first row, and two never follow each other.
    if (!m_rows.isEmpty() && !m_rows.constLast().isEmpty())
        m_rows.append(QStringList());
}

int TableFormatter::displayWidth(const QString &text)
{
    int width = 0;
    for (const char32_t c : QStringView(text).toUcs4())
        width += charWidth(c);
    return width;
}

QString TableFormatter::elided(const QString &text, int width)
{
    if (displayWidth(text) <= width)
        return text;
    QString result;
    int used = 0;
    for (const char32_t c : QStringView(text).toUcs4()) {
        const int w = charWidth(c);
        // One column stays free for the ellipsis: "abcdefgh" at width 6 gives "abcde…". A wide
        // character that would need that column is dropped whole, so the result can be a column
        // short.
        if (used + w > width - 1)
            break;
        used += w;
        result += QString::fromUcs4(&c, 1);
    }
    return result + s_ellipsis;
}

int TableFormatter::terminalWidth()
{
    winsize size{};
    // Fails when output goes to a pipe or file; COLUMNS decides then.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

QString TableFormatter::format(int width) const
{
    const qsizetype columns = m_headers.size();
    QList<int> widths(columns, 0);
    const auto measure = [&](const QStringList &cells) {
        // Cells beyond the last header are neither measured nor printed.
        for (qsizetype i = 0; i < std::min(columns, cells.size()); ++i)
            widths[i] = std::max(widths[i], displayWidth(cells.at(i)));
    };
    measure(m_headers);
    for (const QStringList &row : m_rows)
        measure(row);

    // Narrow the widest column that may be cut, one step at a time, until the table fits.
    const auto total = [&] { return std::accumulate(widths.cbegin(), widths.cend(), 0) + s_gap * int(columns - 1); };
    QList<int> narrowable;
    for (qsizetype i = 0; i < columns; ++i) {
        if (!isTypedBack(m_headers.at(i)))
            narrowable.append(int(i));
    }
    // Widths 30 and 20 make 52 with the gap; for 40, the first shrinks to 20, then each loses one,
    // ending at 19 and 19.
    while (total() > width && !narrowable.isEmpty()) {
        const auto widest = std::max_element(narrowable.cbegin(), narrowable.cend(),
                                             [&](int a, int b) { return widths.at(a) < widths.at(b); });
        // With the widest at the floor no other can give way, so the table stays too wide.
        if (widths.at(*widest) <= s_narrowestColumn)
            break;
        --widths[*widest];
    }

    QString text;
    const auto line = [&](const QStringList &cells) {
        QString out;
        for (qsizetype i = 0; i < columns; ++i) {
            // value() gives an empty cell where a row is shorter than the headers.
            const QString cell = elided(cells.value(i), widths.at(i));
            out += cell;
            if (i + 1 < columns)
                out += QString(widths.at(i) - displayWidth(cell) + s_gap, QLatin1Char(' '));
        }
        // Trailing blanks of empty last cells help nobody.
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        text += out + QLatin1Char('\n');
    };
    line(m_headers);
    for (const QStringList &row : m_rows) {
        if (row.isEmpty())
            text += QLatin1Char('\n');
        else
            line(row);
    }
    // A break after the last row would end the table in a blank line.
    if (text.endsWith(QLatin1String("\n\n")))
        text.chop(1);
    return text;
}
