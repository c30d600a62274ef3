// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <vcardcontact.h>

/*!
    A card of a CardDAV address book. It answers like a card of the vCard folder, from
    the card's summary (see VCardSummary); a key beyond it reads and parses the card from
    the cache, so that the photo and the rest stay in the cache file. Writing "vcard"
    sends the new card to the server with the stored ETag, and the summary changes when
    the server took it, through the monitor's contactChanged().
*/
class CardDavContact : public VCardContact
{
public:
    CardDavContact(const QString &uri, const VCardSummary &summary);
    ~CardDavContact() override;

    //! "vcardText" is the card as the server sent it (the cached copy); every other key as for a vCard-folder card.
    QVariant propertyValue(const QString &key) const override;
    //! Only "vcard": true when the change was sent; the data source's editFinished() tells the outcome.
    bool setPropertyValue(const QString &key, const QVariant &value) override;

    //! The entry of the card text \a vcard, as a sync delivers it and the cache keeps it; any thread may call it.
    static VxContacts::Addressee parse(const QByteArray &vcard);

protected:
    std::optional<VxContacts::Addressee> readEntry(QByteArray *text = nullptr) const override;
};
