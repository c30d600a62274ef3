// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include "addressee.h"
#include "vcardlineextras_p.h"

#include <QtCore/QSharedData>

namespace VxContacts
{
/*!
    One EMAIL line: the address, its TYPE values other than pref, the preferred mark, and
    the line's group and other parameters (null for the common line that has neither).
*/
struct EmailEntry
{
    QString address;
    QStringList types;
    bool preferred = false;
    VCardLineExtras::Pointer extras;

    bool operator==(const EmailEntry &other) const
    {
        return preferred == other.preferred && address == other.address && types == other.types
            && VCardLineExtras::equal(extras, other.extras);
    }
};

class AddresseePrivate : public QSharedData
{
public:
    bool isEmpty() const
    {
        return formattedName.isEmpty() && familyName.isEmpty() && givenName.isEmpty()
            && additionalName.isEmpty() && prefix.isEmpty() && suffix.isEmpty() && nickName.isEmpty()
            && organization.isEmpty() && organizationalUnits.isEmpty() && note.isEmpty()
            && uid.isEmpty() && emails.isEmpty() && phoneNumbers.isEmpty() && photo.isEmpty()
            && customProperties.isEmpty();
    }

    bool operator==(const AddresseePrivate &other) const
    {
        return formattedName == other.formattedName && familyName == other.familyName
            && givenName == other.givenName && additionalName == other.additionalName
            && prefix == other.prefix && suffix == other.suffix && nickName == other.nickName
            && organization == other.organization && organizationalUnits == other.organizationalUnits
            && note == other.note && uid == other.uid && emails == other.emails
            && phoneNumbers == other.phoneNumbers && photo == other.photo
            && customProperties == other.customProperties;
    }

    QString formattedName;
    QString familyName;
    QString givenName;
    QString additionalName;
    QString prefix;
    QString suffix;
    QString nickName;
    QString organization;
    QStringList organizationalUnits;
    QString note;
    QString uid;
    QList<EmailEntry> emails;
    PhoneNumber::List phoneNumbers;
    Picture photo;
    VCardProperty::List customProperties;
};

} // namespace VxContacts
