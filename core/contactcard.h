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
    //! See text.
    Q_PROPERTY(QString text MEMBER text)
    //! See types.
    Q_PROPERTY(QStringList types MEMBER types)
public:
    //! The address or number as written.
    QString text;
    //! Its types, lower case, "pref" last.
    QStringList types;

    //! The first of \a kinds ("cell", "home", "work", ...) that types holds, without regard to case; empty (other) for none.
    QString kind(const QStringList &kinds) const;
    //! Whether types holds "pref".
    bool isPreferred() const;
    /*!
        The types with the kind set to \a kind (one of \a kinds, or empty for other) and
        "pref" as \a preferred says, as an editor that offers \a kinds writes them: the kind
        first, the types it doesn't offer ("voice", "internet") kept in their order, "pref"
        last. Unchanged kind and preference give the types exactly as they are.
    */
    QStringList typesWithKind(const QString &kind, bool preferred, const QStringList &kinds) const;

    //! Equal in text and types.
    bool operator==(const ContactCardValue &other) const { return text == other.text && types == other.types; }
    //! Not operator==().
    bool operator!=(const ContactCardValue &other) const { return !(*this == other); }
};

//! A postal address (ADR) in its parts, with its types.
class AMICORCORE_EXPORT ContactCardAddress
{
    Q_GADGET
    //! See street.
    Q_PROPERTY(QString street MEMBER street)
    //! See locality.
    Q_PROPERTY(QString locality MEMBER locality)
    //! See region.
    Q_PROPERTY(QString region MEMBER region)
    //! See postalCode.
    Q_PROPERTY(QString postalCode MEMBER postalCode)
    //! See country.
    Q_PROPERTY(QString country MEMBER country)
    //! See types.
    Q_PROPERTY(QStringList types MEMBER types)
public:
    QString postOfficeBox; //!< the post office box
    QString extended; //!< the extended address (apartment, suite)
    QString street; //!< the street and number
    QString locality; //!< the city
    QString region; //!< the state or province
    QString postalCode; //!< the postal code
    QString country; //!< the country
    QStringList types; //!< "home", "work", ... as for ContactCardValue

    //! The non-empty parts, as one line joined with ", " (the postal code before the city).
    Q_INVOKABLE QString formatted() const;
    //! True when every part is blank.
    bool isEmpty() const;
    //! Equal in every part and the types.
    bool operator==(const ContactCardAddress &other) const;
    //! Not operator==().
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
    //! See isNull().
    Q_PROPERTY(bool isNull READ isNull)
    //! See formattedName().
    Q_PROPERTY(QString formattedName READ formattedName WRITE setFormattedName)
    //! See givenName().
    Q_PROPERTY(QString givenName READ givenName WRITE setGivenName)
    //! See familyName().
    Q_PROPERTY(QString familyName READ familyName WRITE setFamilyName)
    //! See nickName().
    Q_PROPERTY(QString nickName READ nickName WRITE setNickName)
    //! See organization().
    Q_PROPERTY(QString organization READ organization WRITE setOrganization)
    //! See title().
    Q_PROPERTY(QString title READ title WRITE setTitle)
    //! See note().
    Q_PROPERTY(QString note READ note WRITE setNote)
    //! See birthday().
    Q_PROPERTY(QDate birthday READ birthday)
    //! See uid().
    Q_PROPERTY(QString uid READ uid)
public:
    //! A new, empty card (vCard 3.0, with a fresh UID once written).
    ContactCard();
    //! A copy sharing the fields of \a other until either changes.
    ContactCard(const ContactCard &other);
    //! Takes over the fields of \a other.
    ContactCard(ContactCard &&other) noexcept;
    //! Shares the fields of \a other from now on.
    ContactCard &operator=(const ContactCard &other);
    //! Takes over the fields of \a other.
    ContactCard &operator=(ContactCard &&other) noexcept;
    //! Destroys the card.
    ~ContactCard();

    /*!
        The card of \a text (its first card when it holds several); a null card when
        \a text holds no card that parses.
    */
    static ContactCard fromVCard(const QByteArray &text);
    //! The card of \a contact as its source stores it ("vcardText"), else its "vcard" property; a null card when it has neither.
    static ContactCard fromContact(const AbstractContact::Ptr &contact);

    //! True for a card made from text that held no card.
    bool isNull() const;
    //! True once a setter changed a field.
    bool isModified() const;

    //! "2.1", "3.0" or "4.0": the version the card is read and written in.
    QString version() const;
    //! The card's UID; empty when it has none (a new card gets one when written).
    QString uid() const;

    //! The formatted name (FN).
    QString formattedName() const;
    //! Sets the formatted name; an empty one is made from the given and family name when written.
    void setFormattedName(const QString &name);
    //! The given name (of N).
    QString givenName() const;
    //! Sets the given name; N keeps its other parts.
    void setGivenName(const QString &name);
    //! The family name (of N).
    QString familyName() const;
    //! Sets the family name; N keeps its other parts.
    void setFamilyName(const QString &name);
    //! The nickname (NICKNAME).
    QString nickName() const;
    //! Sets (or, empty, removes) the nickname.
    void setNickName(const QString &name);

    //! The e-mail addresses, in the order of the card.
    QList<ContactCardValue> emails() const;
    //! Replaces the e-mail addresses; blank ones are left out.
    void setEmails(const QList<ContactCardValue> &emails);
    //! The phone numbers, in the order of the card.
    QList<ContactCardValue> phoneNumbers() const;
    //! Replaces the phone numbers; blank ones are left out.
    void setPhoneNumbers(const QList<ContactCardValue> &numbers);
    //! The postal addresses, in the order of the card.
    QList<ContactCardAddress> addresses() const;
    //! Replaces the postal addresses; empty ones are left out.
    void setAddresses(const QList<ContactCardAddress> &addresses);

    //! The organisation: the first part of ORG.
    QString organization() const;
    //! Sets the organisation; ORG keeps its units.
    void setOrganization(const QString &organization);
    //! The job title (TITLE).
    QString title() const;
    //! Sets (or, empty, removes) the job title.
    void setTitle(const QString &title);
    //! The note (NOTE), line breaks included.
    QString note() const;
    //! Sets (or, empty, removes) the note.
    void setNote(const QString &note);

    //! The birthday; invalid when the card has none (see birthdayHasYear()).
    QDate birthday() const;
    //! False for a birthday written without a year (vCard 4.0 "--MMDD"); birthday() then carries the year 2000.
    bool birthdayHasYear() const;
    //! Sets (or, with an invalid date, removes) the birthday.
    void setBirthday(const QDate &date, bool hasYear = true);
    /*!
        The date of a vCard date value as birthday() reads it ("1950-01-01", "19500101",
        "--0101", "--01-01", with or without a time); \a hasYear as birthdayHasYear(). An
        invalid date for a text that is no date.
    */
    static QDate dateOf(const QString &value, bool *hasYear);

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
