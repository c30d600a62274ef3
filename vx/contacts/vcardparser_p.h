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
#include "vcardconverter.h"
#include "vcardlineextras_p.h"

#include <QtCore/QByteArray>

namespace VxContacts
{
class AddresseePrivate;

/*!
    \internal
    Reads cards straight from the bytes of a file: no copy of the whole text, no
    conversion of the whole text to QString, one pass. Lines are copied only when they
    must be joined (folding, quoted-printable soft breaks, unindented base64).
*/
class VCardParser
{
public:
    //! Parses at most \a maxCards cards (all with -1).
    static Addressee::List parse(const QByteArray &data, qsizetype maxCards = -1);
    //! Every card of \a data with the bytes it spans.
    static QList<VCardConverter::Card> parseCards(const QByteArray &data);

    static AddresseePrivate *dataOf(Addressee &addressee);
    static VCardLineExtras::Pointer &extrasOf(PhoneNumber &number);
};

} // namespace VxContacts
