// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <abstracteditablecontact.h>
#include <addressee.h>

#include <QtCore/QUrl>

/*!
    The contact of one card of a vCard file: answers the property keys from the card's
    parsed entry, and a key the card has no value for with an invalid QVariant (list
    keys with an empty list), so that a merged person takes the value from a contact
    that has one. Writing "vcard" replaces the card in its file, the others of the file
    staying as they are; the entry itself changes only when the folder monitor reads the
    file again and calls setEntry(), so that every holder of the contact sees the new
    values at the same moment the monitor announces them.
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
    ~VCardContact() override;

    QVariant propertyValue(const QString &key) const override;
    bool setPropertyValue(const QString &key, const QVariant &value) override;

    VxContacts::Addressee entry() const { return m_entry; }
    void setEntry(const VxContacts::Addressee &entry) { m_entry = entry; }

    //! The contact's URI (see AmicorVCard::contactUri()).
    QString uri() const { return m_uri; }
    //! The file that holds the card.
    QString path() const;
    //! The file, as a local-file URL, made on demand.
    QUrl location() const { return QUrl::fromLocalFile(path()); }

    QString cardKey() const { return m_cardKey; }

    //! A phone number as users see and dial it: with the parameters of its "tel:" URI (";ext=12").
    static QString shownNumber(const VxContacts::PhoneNumber &number);

private:
    QVariant name() const;

    VxContacts::Addressee m_entry;
    QString m_uri;
    QString m_cardKey;
};
