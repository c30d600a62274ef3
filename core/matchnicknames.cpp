// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchnicknames_p.h"

#include "amicorcore_debug_p.h"
#include "matchkeys_p.h"

#include <QtCore/QFile>

// Builds one table from five language files on first use, then answers whether two given names
// share a line. Line numbers run on across the files, so a match never joins lines of different
// languages; the lists ascend because lines are numbered as they are read, which equivalent()
// needs.
static void initNicknameResources()
{
    // Q_INIT_RESOURCE must be expanded outside any namespace, so this can't move into Amicor.
    Q_INIT_RESOURCE(nicknames);
}

namespace Amicor
{

const MatchNicknames &MatchNicknames::instance()
{
    static const MatchNicknames table = [] {
        initNicknameResources();
        MatchNicknames nicknames;
        for (const char *language : {"en", "de", "fr", "es", "it"}) {
            QFile file(QStringLiteral(":/org.vantor.amicor/nicknames/%1.txt").arg(QLatin1String(language)));
            if (!file.open(QIODevice::ReadOnly)) {
                qCWarning(lcPeopleCore) << "cannot read the nickname table" << file.fileName();
                continue;
            }
            nicknames.addTable(QString::fromUtf8(file.readAll()));
        }
        return nicknames;
    }();
    return table;
}

bool MatchNicknames::equivalent(const QString &a, const QString &b) const
{
    if (a == b)
        return false;
    const QList<int> linesOfA = linesOf(a);
    const QList<int> linesOfB = linesOf(b);
    // Both ascend: walk them together.
    auto i = linesOfA.cbegin();
    auto j = linesOfB.cbegin();
    while (i != linesOfA.cend() && j != linesOfB.cend()) {
        // The smaller number can have no partner further on, so it is passed: {2, 7} and {5, 7}
        // drop 2, then 5, and meet at 7.
        if (*i == *j)
            return true;
        *i < *j ? ++i : ++j;
    }
    return false;
}

void MatchNicknames::addTable(const QString &text)
{
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int number = m_lineCount++;
        for (QStringView word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QList<int> &lines = m_lines[MatchKeys::nameKey(word.toString())];
            // Two words of a line may give one key; looking at the last entry is enough, as
            // numbers only grow.
            if (lines.isEmpty() || lines.constLast() != number)
                lines.append(number);
        }
    }
}

} // namespace Amicor
