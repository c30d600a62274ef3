// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include "addressee.h"
#include "vcardlineextras_p.h"
#include "vcardconverter.h"

#include <QtCore/QByteArray>

namespace VxContacts
{
class AddresseePrivate;

/*!
    \internal
    Writes cards in the form that VCardParser reads back to the same entry: every text
    value escaped, every line folded at 75 octets on a UTF-8 character boundary.
*/
class VCardWriter
{
public:
    static void write(const Addressee &addressee, VCardConverter::Version version, QByteArray &out);

    static const AddresseePrivate *dataOf(const Addressee &addressee);
    static const VCardLineExtras *extrasOf(const PhoneNumber &number);
};

} // namespace VxContacts
