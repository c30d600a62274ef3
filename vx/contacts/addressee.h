// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcontacts_export.h"

#include "phonenumber.h"
#include "picture.h"
#include "vcardproperty.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace VxContacts
{
class AddresseePrivate;

/*!
    One address-book entry: the contents of one vCard.

    The entry interprets the name (FN and the parts of N), nickname, organisation, note,
    UID, e-mail addresses, telephone numbers and photo; every other line of the card is
    kept as a VCardProperty, so that an entry read and written again keeps it. EMAIL and
    TEL lines keep their group ("item1", which pairs them with an X-ABLabel line) and the
    parameters the entry does not interpret in the same way; they count for equality.

    Addressee is implicitly shared: copies are cheap and detach on change. A value: use
    it on any thread, one copy per thread.
*/
class VXCONTACTS_EXPORT Addressee
{
    Q_GADGET
    //! The formatted name (see realName()).
    Q_PROPERTY(QString realName READ realName)
    //! The given name, from N.
    Q_PROPERTY(QString givenName READ givenName WRITE setGivenName)
    //! The family name, from N.
    Q_PROPERTY(QString familyName READ familyName WRITE setFamilyName)
    //! All e-mail addresses (see emails()).
    Q_PROPERTY(QStringList emails READ emails WRITE setEmails)
    //! The preferred e-mail address (see preferredEmail()).
    Q_PROPERTY(QString preferredEmail READ preferredEmail)
    //! True for an entry that holds nothing (see isEmpty()).
    Q_PROPERTY(bool empty READ isEmpty)
public:
    //! A list of entries, as one vCard file may hold several.
    using List = QList<Addressee>;

    //! An empty entry.
    Addressee();
    //! Shares the entry of \a other.
    Addressee(const Addressee &other);
    //! Takes the entry of \a other.
    Addressee(Addressee &&other) noexcept;
    //! Shares the entry of \a other.
    Addressee &operator=(const Addressee &other);
    //! Takes the entry of \a other.
    Addressee &operator=(Addressee &&other) noexcept;
    ~Addressee();

    //! Swaps this entry with \a other.
    void swap(Addressee &other) noexcept { d.swap(other.d); }

    //! True when the entry holds nothing at all.
    bool isEmpty() const;

    /*!
        The formatted name (FN) as the card gives it. Empty when the card has no FN:
        it is not made up from the name parts, so that callers can choose their own
        order of given and family name.
    */
    QString realName() const;
    //! The formatted name (FN), as realName(); empty when the card has none.
    QString formattedName() const;
    //! Sets the formatted name (FN).
    void setFormattedName(const QString &name);

    // The parts of N: family;given;additional;prefixes;suffixes.
    //! The family name; empty when N has none.
    QString familyName() const;
    //! Sets the family name.
    void setFamilyName(const QString &name);
    //! The given name; empty when N has none.
    QString givenName() const;
    //! Sets the given name.
    void setGivenName(const QString &name);
    //! Additional (middle) names; several are separated by commas.
    QString additionalName() const;
    //! Sets the additional names.
    void setAdditionalName(const QString &name);
    //! The honorific prefixes ("Dr."); empty when N has none.
    QString prefix() const;
    //! Sets the honorific prefixes.
    void setPrefix(const QString &prefix);
    //! The honorific suffixes ("Jr."); empty when N has none.
    QString suffix() const;
    //! Sets the honorific suffixes.
    void setSuffix(const QString &suffix);

    //! The nickname (NICKNAME); empty when the card has none.
    QString nickName() const;
    //! Sets the nickname.
    void setNickName(const QString &name);
    //! The organisation name: the first part of ORG (the units follow in organizationalUnits()).
    QString organization() const;
    //! Sets the organisation name, keeping the units.
    void setOrganization(const QString &organization);
    //! The organisational units: the parts of ORG after the first.
    QStringList organizationalUnits() const;
    //! Sets the organisational units.
    void setOrganizationalUnits(const QStringList &units);
    //! The note (NOTE); empty when the card has none.
    QString note() const;
    //! Sets the note.
    void setNote(const QString &note);
    //! The unique identifier (UID); empty when the card has none.
    QString uid() const;
    //! Sets the unique identifier.
    void setUid(const QString &uid);

    //! All e-mail addresses, in the order of the card.
    QStringList emails() const;
    /*!
        The address marked as preferred (vCard 2.1 PREF, 3.0 TYPE=pref, 4.0 the lowest
        PREF value); without a mark the first address; empty when there is none.
    */
    QString preferredEmail() const;
    /*!
        Adds \a email at the end, or, when the entry has it already, only updates its mark.
        With \a preferred, the address becomes the one preferred address.
    */
    void insertEmail(const QString &email, bool preferred = false);
    //! Removes the address \a email; nothing happens when the entry lacks it.
    void removeEmail(const QString &email);
    //! Replaces all addresses; none is marked preferred, none keeps a type, group or parameter.
    void setEmails(const QStringList &emails);

    //! All telephone numbers, in the order of the card.
    PhoneNumber::List phoneNumbers() const;
    //! Appends \a number, or replaces the number that has the same text.
    void insertPhoneNumber(const PhoneNumber &number);
    //! Removes the numbers with the text of \a number; nothing happens when there is none.
    void removePhoneNumber(const PhoneNumber &number);
    //! Replaces all telephone numbers.
    void setPhoneNumbers(const PhoneNumber::List &numbers);

    //! The photo (PHOTO); an empty Picture when the card has none.
    Picture photo() const;
    //! Sets the photo; an empty Picture removes it.
    void setPhoto(const Picture &photo);

    //! The lines of the card that the entry does not interpret, in the order of the card.
    VCardProperty::List customProperties() const;
    //! Appends \a property; an empty one is ignored.
    void insertCustomProperty(const VCardProperty &property);
    //! Replaces all custom properties.
    void setCustomProperties(const VCardProperty::List &properties);
    //! The values of the custom properties named \a name (compared without regard to case).
    QStringList customValues(const QString &name) const;

    //! Equal in every interpreted field and every custom property.
    bool operator==(const Addressee &other) const;
    //! Not operator==().
    bool operator!=(const Addressee &other) const { return !(*this == other); }

private:
    friend class VCardParser;
    friend class VCardWriter;
    QSharedDataPointer<AddresseePrivate> d;
};

} // namespace VxContacts

Q_DECLARE_SHARED(VxContacts::Addressee)
Q_DECLARE_METATYPE(VxContacts::Addressee)
