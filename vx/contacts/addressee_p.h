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
#include "packedtexts_p.h"
#include "vcardlineextras_p.h"

#include <QtCore/QSharedData>

#include <algorithm>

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
    //! The single-valued texts the entry interprets; the custom properties follow them.
    enum Text : quint8 {
        FamilyName,
        GivenName,
        AdditionalName,
        Prefix,
        Suffix,
        NickName,
        Organization,
        Note,
        Uid,
        TextCount
    };
    //! The four texts of each custom property, in the order they are packed.
    enum CustomPart : quint8 { CustomGroup, CustomName, CustomParameters, CustomValue, CustomPartCount };

    QString text(Text which) const { return texts.at(which); }
    void setText(Text which, QStringView value) { texts.set(which, value); }

    qsizetype customCount() const { return std::max<qsizetype>(texts.count() - TextCount, 0) / CustomPartCount; }
    QStringView customPart(qsizetype property, CustomPart part) const
    {
        return texts.view(TextCount + property * CustomPartCount + part);
    }
    VCardProperty customProperty(qsizetype property) const;
    void appendCustom(QStringView group, QStringView name, QStringView parameters, QStringView value);
    void clearCustom() { texts.resize(std::min<qsizetype>(texts.count(), TextCount)); }

    bool isEmpty() const
    {
        for (qsizetype i = 0; i < texts.count(); ++i) {
            if (!texts.view(i).isEmpty())
                return false;
        }
        return formattedName.isEmpty() && organizationalUnits.isEmpty() && emails.isEmpty()
            && phoneNumbers.isEmpty() && photo.isEmpty();
    }

    bool operator==(const AddresseePrivate &other) const
    {
        return formattedName == other.formattedName && texts == other.texts
            && organizationalUnits == other.organizationalUnits && emails == other.emails
            && phoneNumbers == other.phoneNumbers && photo == other.photo;
    }

    // The name that every view shows and sorts by, apart: handed out without a copy.
    QString formattedName;
    // The texts above, then group, name, parameters and value of each custom property:
    // a card's two dozen short texts in two blocks instead of two dozen.
    PackedTexts texts;
    QStringList organizationalUnits;
    QList<EmailEntry> emails;
    PhoneNumber::List phoneNumbers;
    Picture photo;
};

} // namespace VxContacts
