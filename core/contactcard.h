// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include "abstractcontact.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QImage>

namespace Amicor
{
class ContactCardPrivate;

/*!
    One value of a property that may repeat (an e-mail address, a phone number) with its
    types as the card gives them, lower case ("home", "work", "cell", "voice", "pref").
*/
class AMICORCORE_EXPORT ContactCardValue
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QStringList types MEMBER types)
public:
    QString text;
    QStringList types;

    bool operator==(const ContactCardValue &other) const { return text == other.text && types == other.types; }
    bool operator!=(const ContactCardValue &other) const { return !(*this == other); }
};

//! A postal address (ADR) in its parts, with its types.
class AMICORCORE_EXPORT ContactCardAddress
{
    Q_GADGET
    Q_PROPERTY(QString street MEMBER street)
    Q_PROPERTY(QString locality MEMBER locality)
    Q_PROPERTY(QString region MEMBER region)
    Q_PROPERTY(QString postalCode MEMBER postalCode)
    Q_PROPERTY(QString country MEMBER country)
    Q_PROPERTY(QStringList types MEMBER types)
public:
    QString postOfficeBox;
    QString extended;
    QString street;
    QString locality;
    QString region;
    QString postalCode;
    QString country;
    QStringList types;

    //! The non-empty parts, as one line joined with ", ".
    Q_INVOKABLE QString formatted() const;
    bool isEmpty() const;
    bool operator==(const ContactCardAddress &other) const;
    bool operator!=(const ContactCardAddress &other) const { return !(*this == other); }
};

/*!
    The fields of one contact's vCard, read and edited without losing anything an editor
    does not show.

    Made from a card's text (or a contact's "vcard" property), it offers the fields that
    address books show and edit. toVCard() gives the card back: a card that was not changed
    comes back byte for byte; after a change only the properties of the changed fields are
    written anew (in the card's own vCard version), every other line (X- properties,
    parameters, groups, properties this class doesn't know) stays exactly as it was.

    A new card (the default constructor) is written as vCard 3.0 with a fresh UID.
    Write an edited card back with AbstractEditableContact::setPropertyValue("vcard", ...),
    or add a new one with PersonPluginManager::addContact({{"vcard", card.toVCard()}}).

    A value type, implicitly shared; usable from any thread.
*/
class AMICORCORE_EXPORT ContactCard
{
    Q_GADGET
    Q_PROPERTY(bool isNull READ isNull)
    Q_PROPERTY(QString formattedName READ formattedName WRITE setFormattedName)
    Q_PROPERTY(QString givenName READ givenName WRITE setGivenName)
    Q_PROPERTY(QString familyName READ familyName WRITE setFamilyName)
    Q_PROPERTY(QString nickName READ nickName WRITE setNickName)
    Q_PROPERTY(QString organization READ organization WRITE setOrganization)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString note READ note WRITE setNote)
    Q_PROPERTY(QDate birthday READ birthday)
    Q_PROPERTY(QString uid READ uid)
public:
    //! A new, empty card (vCard 3.0, with a fresh UID once written).
    ContactCard();
    ContactCard(const ContactCard &other);
    ContactCard(ContactCard &&other) noexcept;
    ContactCard &operator=(const ContactCard &other);
    ContactCard &operator=(ContactCard &&other) noexcept;
    ~ContactCard();

    /*!
        The card of \a text (its first card when it holds several); a null card when
        \a text holds no card that parses.
    */
    static ContactCard fromVCard(const QByteArray &text);
    //! The card of \a contact's "vcard" property; a null card when it has none.
    static ContactCard fromContact(const AbstractContact::Ptr &contact);

    //! True for a card made from text that held no card.
    bool isNull() const;
    //! True once a setter changed a field.
    bool isModified() const;

    //! "2.1", "3.0" or "4.0".
    QString version() const;
    QString uid() const;

    QString formattedName() const;
    void setFormattedName(const QString &name);
    QString givenName() const;
    void setGivenName(const QString &name);
    QString familyName() const;
    void setFamilyName(const QString &name);
    QString nickName() const;
    void setNickName(const QString &name);

    QList<ContactCardValue> emails() const;
    void setEmails(const QList<ContactCardValue> &emails);
    QList<ContactCardValue> phoneNumbers() const;
    void setPhoneNumbers(const QList<ContactCardValue> &numbers);
    QList<ContactCardAddress> addresses() const;
    void setAddresses(const QList<ContactCardAddress> &addresses);

    QString organization() const;
    void setOrganization(const QString &organization);
    QString title() const;
    void setTitle(const QString &title);
    QString note() const;
    void setNote(const QString &note);

    //! The birthday; invalid when the card has none (see birthdayHasYear()).
    QDate birthday() const;
    //! False for a birthday written without a year (vCard 4.0 "--MMDD"); birthday() then carries the year 2000.
    bool birthdayHasYear() const;
    //! Sets (or, with an invalid date, removes) the birthday.
    void setBirthday(const QDate &date, bool hasYear = true);

    //! The photo held in the card, decoded; null when it has none or it is given by URL.
    QImage photo() const;
    //! The photo's URL when the card names one instead of holding it.
    QUrl photoUrl() const;
    //! Holds \a imageData (JPEG or PNG bytes, \a mimeType "image/jpeg" or "image/png") as the photo.
    void setPhoto(const QByteArray &imageData, const QString &mimeType);
    //! Removes the photo.
    void clearPhoto();

    //! The card's text, as described above.
    QByteArray toVCard() const;

private:
    QSharedDataPointer<ContactCardPrivate> d;
};
} // namespace Amicor

Q_DECLARE_METATYPE(Amicor::ContactCardValue)
Q_DECLARE_METATYPE(Amicor::ContactCardAddress)
Q_DECLARE_METATYPE(Amicor::ContactCard)
