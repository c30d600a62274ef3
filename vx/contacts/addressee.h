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

    Addressee is implicitly shared: copies are cheap and detach on change.
*/
class VXCONTACTS_EXPORT Addressee
{
    Q_GADGET
    Q_PROPERTY(QString realName READ realName)
    Q_PROPERTY(QString givenName READ givenName WRITE setGivenName)
    Q_PROPERTY(QString familyName READ familyName WRITE setFamilyName)
    Q_PROPERTY(QStringList emails READ emails WRITE setEmails)
    Q_PROPERTY(QString preferredEmail READ preferredEmail)
    Q_PROPERTY(bool empty READ isEmpty)
public:
    using List = QList<Addressee>;

    Addressee();
    Addressee(const Addressee &other);
    Addressee(Addressee &&other) noexcept;
    Addressee &operator=(const Addressee &other);
    Addressee &operator=(Addressee &&other) noexcept;
    ~Addressee();

    void swap(Addressee &other) noexcept { d.swap(other.d); }

    //! True when the entry holds nothing at all.
    bool isEmpty() const;

    /*!
        The formatted name (FN) as the card gives it. Empty when the card has no FN:
        it is not made up from the name parts, so that callers can choose their own
        order of given and family name.
    */
    QString realName() const;
    QString formattedName() const;
    void setFormattedName(const QString &name);

    // The parts of N: family;given;additional;prefixes;suffixes.
    QString familyName() const;
    void setFamilyName(const QString &name);
    QString givenName() const;
    void setGivenName(const QString &name);
    //! Additional (middle) names; several are separated by commas.
    QString additionalName() const;
    void setAdditionalName(const QString &name);
    QString prefix() const;
    void setPrefix(const QString &prefix);
    QString suffix() const;
    void setSuffix(const QString &suffix);

    QString nickName() const;
    void setNickName(const QString &name);
    //! The organisation name: the first part of ORG (the units follow in organizationalUnits()).
    QString organization() const;
    void setOrganization(const QString &organization);
    QStringList organizationalUnits() const;
    void setOrganizationalUnits(const QStringList &units);
    QString note() const;
    void setNote(const QString &note);
    QString uid() const;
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
    void removeEmail(const QString &email);
    //! Replaces all addresses; none is marked preferred, none keeps a type, group or parameter.
    void setEmails(const QStringList &emails);

    //! All telephone numbers, in the order of the card.
    PhoneNumber::List phoneNumbers() const;
    //! Appends \a number, or replaces the number that has the same text.
    void insertPhoneNumber(const PhoneNumber &number);
    void removePhoneNumber(const PhoneNumber &number);
    void setPhoneNumbers(const PhoneNumber::List &numbers);

    Picture photo() const;
    void setPhoto(const Picture &photo);

    //! The lines of the card that the entry does not interpret, in the order of the card.
    VCardProperty::List customProperties() const;
    void insertCustomProperty(const VCardProperty &property);
    void setCustomProperties(const VCardProperty::List &properties);
    //! The values of the custom properties named \a name (compared without regard to case).
    QStringList customValues(const QString &name) const;

    bool operator==(const Addressee &other) const;
    bool operator!=(const Addressee &other) const { return !(*this == other); }

private:
    friend class VCardParser;
    friend class VCardWriter;
    QSharedDataPointer<AddresseePrivate> d;
};

} // namespace VxContacts

Q_DECLARE_SHARED(VxContacts::Addressee)
Q_DECLARE_METATYPE(VxContacts::Addressee)
