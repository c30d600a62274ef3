// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "abstractcontact.h"

#include <QtCore/QCache>
#include <QtCore/QVariant>

namespace Amicor
{

/*!
    The pictures a persons model answers for PhotoRole, decoded once and kept while they
    fit in a budget of bytes, least recently shown going first: a view that scrolls back
    asks for the same rows again and again, and decoding a JPEG costs a hundred times a
    lookup. A contact's entry goes with forget(), which the model calls whenever the
    contact or its person changes. Contacts without a picture keep the shared placeholder,
    which is made once per process. For the GUI thread only, as pixmaps are.
*/
class PhotoCache
{
public:
    //! A cache of at most \a budget bytes of pixels.
    explicit PhotoCache(qsizetype budget = qsizetype(32) << 20);

    //! The picture of \a contact: its image, pixmap or local image file, else the placeholder.
    QVariant photo(const AbstractContact::Ptr &contact);
    //! Drops what is kept for \a contact.
    void forget(const AbstractContact *contact);
    //! Drops everything.
    void clear();

    //! The avatar of a contact without a picture.
    static QVariant placeholder();

private:
    // Keyed by the contact object: the model forgets a contact before it can go away, so
    // no other contact can meet its entry at the same address.
    QCache<const AbstractContact *, QVariant> m_photos;
};

} // namespace Amicor
