// SPDX-License-Identifier: LGPL-2.1-or-later
// libFuzzer target: parses the input as a vCard, writes the entry out as vCard 3.0,
// parses that again and aborts when the second entry differs from the first.
#include "roundtripcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzCheck::checkRoundTrip(QByteArrayView(data, qsizetype(size)), VxContacts::VCardConverter::VCard30);
    return 0;
}
