// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vcardindex.h"

#include <abstracteditablecontact.h>
#include <addressee.h>

#include <QtCore/QUrl>

#include <optional>

/*!
    The contact of one card of a vCard file: answers the property keys from the card's
    parsed entry, and a key the card has no value for with an invalid QVariant (list
    keys with an empty list), so that a merged person takes the value from a contact
    that has one. Writing "vcard" replaces the card in its file, the others of the file
    staying as they are; the entry itself changes only when the folder monitor reads the
    file again and calls setEntry(), so that every holder of the contact sees the new
    values at the same moment the monitor announces them.

    A contact the monitor makes holds only the card's summary (see VCardSummary): its name,
    e-mail addresses, numbers and whether it has a photo answer from it; "vcard" reads and
    parses the card from its file, once, and keeps the entry ("vcardEntry" and "vcardText"
    read the file each time and keep nothing; "vcardEntry" may be asked on any thread while
    the monitor's thread leaves the contact as it is, so that a reader of every card reads
    them on the pool). The photo, the largest part of a card by
    far, stays in the file: a picture asked for is decoded from the file each time and not
    kept (the model's photo cache keeps its decoded form, within its budget).
*/
class VCardContact : public Amicor::AbstractEditableContact
{
public:
    /*!
        The contact \a uri (see AmicorVCard::contactUri()) of the card \a cardKey (empty
        for the first card) of its file. The file's path is not kept beside the URI, which
        the monitor's map of contacts shares: the path is held once.
    */
    VCardContact(const VxContacts::Addressee &entry, const QString &uri, const QString &cardKey = QString());
    //! The contact of a card known by its \a summary only, parsed from its file when needed.
    VCardContact(const VCardSummary &summary, const QString &uri, const QString &cardKey = QString());
    ~VCardContact() override;

    QVariant propertyValue(const QString &key) const override;
    bool setPropertyValue(const QString &key, const QVariant &value) override;

    //! The card's entry, parsed from its file first if only its summary is held.
    VxContacts::Addressee entry() const;
    void setEntry(const VxContacts::Addressee &entry);
    /*!
        The entry as held, without reading the file (which may hold a newer card by now):
        the parsed one, or one made of the summary (name, e-mail addresses, numbers).
    */
    VxContacts::Addressee heldEntry() const;
    //! Holds \a summary only, in place of the entry: as when read from the index.
    void setSummary(const VCardSummary &summary);
    //! What the index keeps of the card.
    VCardSummary summary() const;
    //! The summary held in place of the entry, if only that is held; read without a copy.
    const VCardSummary *heldSummary() const { return m_summary ? &*m_summary : nullptr; }
    //! What the index keeps of \a entry; any thread may call it.
    static VCardSummary summaryOf(const VxContacts::Addressee &entry);

    //! The state of the file when the card was read, and a hash of the card's text: for the index.
    VCardFileStamp stamp() const { return m_stamp; }
    size_t textHash() const { return m_textHash; }
    void setStamp(const VCardFileStamp &stamp, size_t textHash)
    {
        m_stamp = stamp;
        m_textHash = textHash;
    }

    //! The contact's URI (see AmicorVCard::contactUri()).
    const QString &uri() const { return m_uri; }
    //! The file that holds the card.
    QString path() const;
    //! The file, as a local-file URL, made on demand.
    QUrl location() const { return QUrl::fromLocalFile(path()); }

    const QString &cardKey() const { return m_cardKey; }

    //! A phone number as users see and dial it: with the parameters of its "tel:" URI (";ext=12").
    static QString shownNumber(const VxContacts::PhoneNumber &number);

protected:
    /*!
        The card's entry as its file holds it now; nothing when it can't be read. A source
        that keeps its cards elsewhere (a cache) reads them from there.

        Called on any thread ("vcardEntry" is read on the pool by readers of the whole
        book, while the monitor's thread leaves the contacts as they are): an override
        must only read, or guard what it shares.
    */
    virtual std::optional<VxContacts::Addressee> readEntry(QByteArray *text = nullptr) const;

private:
    static QVariant nameOf(const VxContacts::Addressee &entry);
    //! Parses the card from its file if only the summary is held; false when it can't be read.
    bool ensureEntry() const;

    mutable VxContacts::Addressee m_entry;
    //! Held instead of a parsed entry until a key beyond it is asked for.
    mutable std::optional<VCardSummary> m_summary;
    QString m_uri;
    QString m_cardKey;
    VCardFileStamp m_stamp;
    size_t m_textHash = 0;
};
