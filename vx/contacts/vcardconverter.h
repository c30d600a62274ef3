// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcontacts_export.h"

#include "addressee.h"

#include <QtCore/QByteArray>

namespace VxContacts
{
/*!
    Reads and writes vCards (versions 2.1, 3.0 and 4.0).

    Reading is forgiving, as the files of real address books require: text outside any
    card, malformed and unknown lines are skipped, a card cut off before END:VCARD gives
    what was read, and bytes that are no valid text in their charset are replaced, never
    fatal. Reading works on the bytes as they are and takes time linear in their size.

    \code
    VxContacts::VCardConverter converter;
    const VxContacts::Addressee entry = converter.parseVCard(file.readAll());
    const QByteArray text = converter.createVCard(entry); // vCard 3.0
    \endcode
*/
class VXCONTACTS_EXPORT VCardConverter
{
public:
    //! The vCard version to write.
    enum Version {
        VCard21 = 0, //!< written as vCard 3.0: 2.1's quoted-printable lines are not produced
        VCard30 = 1, //!< vCard 3.0 (RFC 2426)
        VCard40 = 2, //!< vCard 4.0 (RFC 6350)
    };

    //! One card of a text and the bytes it spans there.
    struct Card {
        //! The card as parsed.
        Addressee entry;
        //! Where its BEGIN line starts.
        qsizetype begin = 0;
        //! Just after its END line: where the next card starts when it has none, or the end of the text.
        qsizetype end = 0;
    };

    //! A converter; it keeps no state, so one may serve any number of cards and threads.
    VCardConverter() = default;

    //! The first card of \a data; an empty entry when there is none.
    Addressee parseVCard(const QByteArray &data) const;
    //! Every card of \a data, in order.
    Addressee::List parseVCards(const QByteArray &data) const;
    /*!
        Every card of \a data, in order, with the bytes each one spans: what replacing or
        removing one card of a file needs, so that the others stay as they were written.
    */
    QList<Card> parseCards(const QByteArray &data) const;

    /*!
        Writes \a addr as one card with CRLF line ends, lines folded at 75 octets.
        N and FN are always written, as vCard 3.0 and 4.0 require them.
    */
    QByteArray createVCard(const Addressee &addr, Version version = VCard30) const;
    //! Writes every entry of \a list, one card after the other, as createVCard() does.
    QByteArray createVCards(const Addressee::List &list, Version version = VCard30) const;
};

} // namespace VxContacts
