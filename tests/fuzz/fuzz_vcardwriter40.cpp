// SPDX-License-Identifier: LGPL-2.1-or-later
// libFuzzer target: parses the input as a vCard, writes the entry out as vCard 4.0,
// parses that again and aborts when the second entry differs from the first. 4.0 writes
// photos, preferences and phone numbers in forms of its own (data: and tel: URIs,
// MEDIATYPE, PREF=1), which the 3.0 target never reads back.
#include "roundtripcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzCheck::checkRoundTrip(QByteArrayView(data, qsizetype(size)), VxContacts::VCardConverter::VCard40);
    return 0;
}
