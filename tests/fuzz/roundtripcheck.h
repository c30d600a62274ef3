// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "addressee.h"
#include "vcardconverter.h"

#include <QtCore/QByteArrayView>

namespace FuzzCheck
{
/*!
    Parses \a input as one card, writes it as \a version and parses that again; aborts
    with a report of the fields that differ when the second entry is not the first.
*/
void checkRoundTrip(QByteArrayView input, VxContacts::VCardConverter::Version version);

//! Aborts with a report of how \a first and \a second differ (\a written is what was read back).
[[noreturn]] void mismatch(const VxContacts::Addressee &first, const VxContacts::Addressee &second, const QByteArray &written);
} // namespace FuzzCheck
