// SPDX-License-Identifier: LGPL-2.1-or-later
// libFuzzer target for files of several cards (the exports of phones and mail clients):
// parses every card of the input, writes them all out as one file, parses that again
// and aborts unless the same cards come back in the same order. The first card of the
// file must also be the card that parsing a single card gives.
#include "roundtripcheck.h"

#include <QtCore/QByteArray>

#include <cstdio>
#include <cstdlib>

using namespace VxContacts;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const VCardConverter converter;
    const Addressee::List cards = converter.parseVCards(input);
    const Addressee single = converter.parseVCard(input);
    if (single != (cards.isEmpty() ? Addressee() : cards.constFirst())) {
        std::fprintf(stderr, "the single card is not the first of %lld cards\n", qlonglong(cards.size()));
        FuzzCheck::mismatch(cards.isEmpty() ? Addressee() : cards.constFirst(), single, input);
    }

    const QByteArray written = converter.createVCards(cards);
    const Addressee::List again = converter.parseVCards(written);
    if (again.size() != cards.size()) {
        std::fprintf(stderr, "%lld cards became %lld\n", qlonglong(cards.size()), qlonglong(again.size()));
        std::abort();
    }
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (again.at(i) != cards.at(i)) {
            std::fprintf(stderr, "card %lld of %lld differs\n", qlonglong(i + 1), qlonglong(cards.size()));
            FuzzCheck::mismatch(cards.at(i), again.at(i), written);
        }
    }
    return 0;
}
