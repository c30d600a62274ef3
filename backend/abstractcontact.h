// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorbackend_export.h"

#include <QtCore/QExplicitlySharedDataPointer>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSharedData>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace Amicor
{

/*!
    One entry of one contact source: a set of named properties read through
    propertyValue(). Contacts are reference counted and handled through Ptr; a source
    may change a contact in place while others hold it.

    A key that the contact does not carry is answered with an invalid QVariant, never
    with an empty string. Keys that begin with "all-" carry lists (see isListKey()).

    Only the reference count may be touched from several threads; a contact's data are
    read and changed on the thread of its source's monitor (the GUI thread).
*/
class AMICORBACKEND_EXPORT AbstractContact : public QSharedData
{
public:
    //! The shared handle to a contact; the last handle to go deletes the contact.
    using Ptr = QExplicitlySharedDataPointer<AbstractContact>;
    //! A list of contact handles, as the persons model's ContactsVCardRole gives it.
    using List = QList<Ptr>;

    //! Makes a contact with the reference count 0.
    AbstractContact();
    virtual ~AbstractContact();

    /*!
        The value of the property \a key: one of the constants below or a custom key agreed
        between a source and its reader. An invalid QVariant when the contact does not
        carry \a key.
    */
    virtual QVariant propertyValue(const QString &key) const = 0;

    //! True when \a key names a list-valued property: it begins with "all-" (case-sensitive).
    static bool isListKey(const QString &key);

    static const QString NameProperty;            //!< "name": the display name
    static const QString EmailProperty;           //!< "email": the preferred e-mail address
    static const QString PhoneNumberProperty;     //!< "phoneNumber": one phone number
    static const QString AllPhoneNumbersProperty; //!< "all-phoneNumber": every phone number
    static const QString AllEmailsProperty;       //!< "all-email": every e-mail address
    static const QString PictureProperty;         //!< "picture": a QImage, a QPixmap or a local-file QUrl
    static const QString GroupsProperty;          //!< "all-groups": names of the contact's groups
    static const QString PresenceProperty;        //!< "presence": the presence state name
    static const QString VCardProperty;           //!< "vcard": the whole contact as vCard bytes
    //! "vcardText": the contact's card as its source stores it, byte for byte (what an editor keeps); sources that keep vCards answer it
    static const QString VCardTextProperty;
    /*!
        "vcardEntry": the contact's card parsed, a VxContacts::Addressee, for readers that
        link the vCard library and read every field (an export, a listing of all fields);
        read when asked and not kept. Sources built on that library answer it.
    */
    static const QString VCardEntryProperty;

private:
    Q_DISABLE_COPY(AbstractContact)
};

} // namespace Amicor

Q_DECLARE_METATYPE(Amicor::AbstractContact::Ptr)
Q_DECLARE_METATYPE(Amicor::AbstractContact::List)
