// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <abstractcontact.h>

#include <addressee.h>

#include <QtCore/QSize>

/*!
    One contact's card, parsed once for a record that shows every field: the source's own
    parsed entry ("vcardEntry", which a vCard source reads from the file and does not
    keep), or, from a source that only writes its contacts as vCard text ("vcard"), that
    text parsed. Holding it for one record at a time keeps a listing of the whole book as
    small as the book's summaries.

    Made on the model's thread (it asks the contact); once made, a value that any thread
    may read.
*/
class ContactEntry
{
public:
    explicit ContactEntry(const Amicor::AbstractContact::Ptr &contact);

    //! Whether the contact has a card at all.
    bool hasCard() const { return !m_entry.isEmpty(); }
    const VxContacts::Addressee &entry() const { return m_entry; }

    /*!
        The photo's width and height, from the image's header (nothing is decoded); an
        invalid size without a photo that can be read.
    */
    QSize photoSize() const;

    //! The size of the encoded image \a bytes, read from its header; invalid when it is no image.
    static QSize imageSize(const QByteArray &bytes);

private:
    VxContacts::Addressee m_entry;
    //! The entry is the source's: its photo is the contact's picture.
    bool m_fromSource = false;
    //! Otherwise the size of the contact's picture, as it answers it.
    QSize m_pictureSize;
};
