// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the QML
// plug-in's implementation and may change from version to version without notice.

#include <abstractcontact.h>
#include <contactcard.h>

#include <QtCore/QSharedPointer>
#include <QtCore/QVariant>

#include <optional>

namespace Amicor
{
class ContactMonitor;
}

/*
    The fields of one contact as QML shows them: read from its card where it has one,
    from its plain properties otherwise (a source without vCards). Lists of values are
    objects with "text" and "types", so that QML can say "home" or "work" beside each.
*/
class ContactFields
{
public:
    explicit ContactFields(const Amicor::AbstractContact::Ptr &contact);

    //! The value of a PersonContactsModel role for the contact; invalid for other roles.
    QVariant value(int role) const;

    QString name() const;
    //! The preferred e-mail address, else the first one.
    QString email() const;
    //! The first phone number.
    QString phoneNumber() const;

    /*!
        The card of \a contactUri as its source holds it. For a card that is a file of the
        vCard folder of its own, the file's text: the contact's "vcard" property is the
        card written anew from what the source understood of it, and an editor that saved
        that would reorder and refold every line it never touched.
    */
    static Amicor::ContactCard card(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    //! The shared monitor of \a contactUri from its data source; null when no source has that scheme.
    static QSharedPointer<Amicor::ContactMonitor> monitor(const QString &contactUri);
    //! The identifier of the data source of \a contactUri (its scheme).
    static QString source(const QString &contactUri);
    //! The card file of a contact of a vCard folder ("vcard:/path"); empty for others.
    static QString cardFile(const QString &contactUri);
    //! \a date for the locale, without a year when \a hasYear is false; empty when invalid.
    static QString birthdayText(const QDate &date, bool hasYear);

private:
    const Amicor::ContactCard &card() const;
    QVariantList values(const QList<Amicor::ContactCardValue> &cardValues, const QString &allKey) const;

    Amicor::AbstractContact::Ptr m_contact;
    // Read when a field beyond the contact's own properties is asked for: a list row
    // that shows the name and an address needs no card parsed.
    mutable std::optional<Amicor::ContactCard> m_card;
};
