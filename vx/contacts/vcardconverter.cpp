// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardconverter.h"
#include "vcardparser_p.h"
#include "vcardwriter_p.h"

namespace VxContacts
{
// Offers a stateless front to the parser and writer: reading calls pass the bytes straight on, and
// writing calls collect output in a local buffer. An empty list therefore gives empty bytes.
Addressee VCardConverter::parseVCard(const QByteArray &data) const
{
    // The limit of 1 ends reading after the first card, so the rest of a large file is not parsed.
    const Addressee::List cards = VCardParser::parse(data, 1);
    return cards.isEmpty() ? Addressee() : cards.constFirst();
}

Addressee::List VCardConverter::parseVCards(const QByteArray &data) const
{
    return VCardParser::parse(data);
}

QList<VCardConverter::Card> VCardConverter::parseCards(const QByteArray &data) const
{
    return VCardParser::parseCards(data);
}

QByteArray VCardConverter::createVCard(const Addressee &addr, Version version) const
{
    QByteArray out;
    VCardWriter::write(addr, version, out);
    return out;
}

QByteArray VCardConverter::createVCards(const Addressee::List &list, Version version) const
{
    QByteArray out;
    for (const Addressee &addr : list)
        VCardWriter::write(addr, version, out);
    return out;
}

} // namespace VxContacts
