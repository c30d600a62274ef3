// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

namespace Amicor
{

/*
    The table of given-name equivalents of the nickname rule, read once from the core
    library's resources (one file per language): each line a full name and the short
    and pet forms it goes by. Names are held as MatchKeys::nameKey()s. Thread-safe:
    built on first use, read-only after.
*/
class MatchNicknames
{
public:
    static const MatchNicknames &instance();

    // The lines that hold \a givenKey (a nameKey() of one word), ascending; empty when
    // no line does. Two given names are equivalent when they share a line.
    QList<int> linesOf(const QString &givenKey) const { return m_lines.value(givenKey); }

    // Whether the given names \a a and \a b (nameKey()s) differ and one line holds both.
    bool equivalent(const QString &a, const QString &b) const;

    // Reads a table in the resources' form; public for the tests.
    void addTable(const QString &text);

private:
    MatchNicknames() = default;

    QHash<QString, QList<int>> m_lines;
    int m_lineCount = 0;
};

} // namespace Amicor
