// SPDX-License-Identifier: LGPL-2.1-or-later
// libFuzzer target: reads the input as a CardDAV multi-status answer twice, whole and in
// pieces of the size its first byte picks (as it arrives off a network), and aborts when
// the two readings differ or a card passes the card limit.
#include <carddavmultistatus_p.h>

#include <cstdlib>

namespace
{
constexpr qsizetype cardLimit = 4096;

bool same(const CardDavMultiStatus &a, const CardDavMultiStatus &b)
{
    if (a.ok != b.ok || a.syncToken != b.syncToken || a.responses.size() != b.responses.size())
        return false;
    for (qsizetype i = 0; i < a.responses.size(); ++i) {
        const CardDavResponse &x = a.responses.at(i);
        const CardDavResponse &y = b.responses.at(i);
        if (x.href != y.href || x.status != y.status || x.etag != y.etag || x.addressData != y.addressData
            || x.hasAddressData != y.hasAddressData || x.addressDataTooLarge != y.addressDataTooLarge
            || x.isAddressBook != y.isAddressBook || x.principalHrefs != y.principalHrefs
            || x.homeSetHrefs != y.homeSetHrefs || x.displayName != y.displayName)
            return false;
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const CardDavMultiStatus whole = CardDavMultiStatus::parse(body, cardLimit);
    CardDavMultiStatusReader reader(cardLimit);
    for (qsizetype at = 0; at < body.size(); at += piece)
        reader.addData(body.mid(at, piece));
    const CardDavMultiStatus pieces = reader.finish();

    if (whole.ok != whole.error.isEmpty())
        std::abort(); // ok and an error reason go together
    for (const CardDavResponse &response : whole.responses) {
        // A UTF-8 card of at most cardLimit UTF-16 units is at most three bytes a unit.
        if (response.addressData.size() > 3 * cardLimit || (response.addressDataTooLarge && !response.addressData.isEmpty()))
            std::abort();
    }
    // Read whole, Qt decodes the bytes after the root element too and may refuse them;
    // in pieces the reader stops at the root's end. Otherwise the two must agree.
    if (whole.ok ? !same(whole, pieces) : pieces.ok && !whole.error.contains(QLatin1String("encoded")))
        std::abort();
    return 0;
}
