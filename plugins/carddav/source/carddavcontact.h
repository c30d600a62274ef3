// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <vcardcontact.h>

/*!
    A card of a CardDAV address book. It answers like a card of the vCard folder;
    writing "vcard" sends the new card to the server with the stored ETag, and the entry
    changes when the server took it, through the monitor's contactChanged().
*/
class CardDavContact : public VCardContact
{
public:
    CardDavContact(const QString &uri, const VxContacts::Addressee &entry);
    ~CardDavContact() override;

    //! "vcardText" is the card as the server sent it (the cached copy); every other key as for a vCard-folder card.
    QVariant propertyValue(const QString &key) const override;
    //! Only "vcard": true when the change was sent; the data source's editFinished() tells the outcome.
    bool setPropertyValue(const QString &key, const QVariant &value) override;
};
