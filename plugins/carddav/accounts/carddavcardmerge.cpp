// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcardmerge_p.h"

#include <QtCore/QHash>
#include <QtCore/QList>

namespace
{
struct Card {
    //! Property key ("GROUP.NAME", upper case) to its lines, in order.
    QHash<QByteArray, QByteArrayList> properties;
    //! The keys in the order they first appear.
    QByteArrayList order;
};

// The key of an unfolded content line: its name with its group, before parameters and value.
QByteArray keyOf(const QByteArray &line)
{
    qsizetype end = 0;
    while (end < line.size() && line.at(end) != ':' && line.at(end) != ';')
        ++end;
    return line.left(end).trimmed().toUpper();
}

// The card's content lines, unfolded (RFC 6350, 3.2); nullopt unless it is exactly one card.
std::optional<Card> read(const QByteArray &text)
{
    QByteArrayList lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t') && !lines.isEmpty())
            lines.last() += line.mid(1);
        else if (!line.isEmpty())
            lines.append(line);
    }
    if (lines.size() < 2 || keyOf(lines.constFirst()) != "BEGIN" || keyOf(lines.constLast()) != "END")
        return std::nullopt;
    Card card;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray key = keyOf(lines.at(i));
        if (key == "BEGIN" || key == "END")
            return std::nullopt; // a nested or second card: not one to join line by line
        if (!card.properties.contains(key))
            card.order.append(key);
        card.properties[key].append(lines.at(i));
    }
    return card;
}

bool isVolatile(const QByteArray &key)
{
    const QByteArray name = key.mid(key.lastIndexOf('.') + 1);
    return name == "REV" || name == "PRODID";
}
}

namespace CardDavCardMerge
{
std::optional<QByteArray> merge(const QByteArray &base, const QByteArray &local, const QByteArray &server)
{
    const std::optional<Card> was = read(base);
    const std::optional<Card> mine = read(local);
    const std::optional<Card> theirs = read(server);
    if (!was || !mine || !theirs)
        return std::nullopt;

    QByteArrayList keys = theirs->order;
    for (const QByteArray &key : mine->order) {
        if (!theirs->properties.contains(key))
            keys.append(key);
    }
    QByteArray joined = "BEGIN:VCARD\r\n";
    for (const QByteArray &key : std::as_const(keys)) {
        const QByteArrayList before = was->properties.value(key);
        const QByteArrayList ours = mine->properties.value(key);
        const QByteArrayList server = theirs->properties.value(key);
        QByteArrayList taken;
        if (isVolatile(key) || ours == before || ours == server)
            taken = server;
        else if (server == before)
            taken = ours;
        else
            return std::nullopt; // both changed it, each its own way
        for (const QByteArray &line : std::as_const(taken))
            joined += line + "\r\n";
    }
    return joined + "END:VCARD\r\n";
}
}
