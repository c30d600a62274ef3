// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <abstractcontact.h>

#include <addressee.h>

#include <QtCore/QSize>

#include <memory>
#include <mutex>

/*!
    One contact's card, parsed once for a record that shows every field: the source's own
    parsed entry ("vcardEntry", which a vCard source reads from the file and does not
    keep), or, from a source that only writes its contacts as vCard text ("vcard"), that
    text parsed. Holding it for one record at a time keeps a listing of the whole book as
    small as the book's summaries.

    Made on the model's thread, which only takes the contact: the card is read and parsed
    when first asked for, on the thread that asks (the pool's, for a listing or an export
    of the whole book), so that the model's thread reads on while the cards are parsed.
    The contact must stay as it is until then. Copies share what was read.
*/
class ContactEntry
{
public:
    explicit ContactEntry(const Amicor::AbstractContact::Ptr &contact);

    //! Whether the contact has a card at all.
    bool hasCard() const { return !entry().isEmpty(); }
    const VxContacts::Addressee &entry() const { return card().entry; }

    /*!
        The photo's width and height, from the image's header (nothing is decoded); an
        invalid size without a photo that can be read.
    */
    QSize photoSize() const;

    //! The size of the encoded image \a bytes, read from its header; invalid when it is no image.
    static QSize imageSize(const QByteArray &bytes);

private:
    struct Card {
        VxContacts::Addressee entry;
        //! The entry is the source's: its photo is the contact's picture.
        bool fromSource = false;
        //! Otherwise the size of the contact's picture, as it answers it.
        QSize pictureSize;
    };
    struct Read {
        std::once_flag once;
        Card card;
    };
    //! The card, read from the contact on first use.
    const Card &card() const;

    Amicor::AbstractContact::Ptr m_contact;
    std::shared_ptr<Read> m_read;
};
