// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "abstractcontact.h"
#include "amicorcore_export.h"

#include <QtCore/QMap>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QStringList>

namespace Amicor
{
class MetaContactData;

/*!
    One person: its URI, its member contacts in insertion order, and the merged contact
    that answers for the whole person (the only member itself when there is exactly one,
    otherwise a MetaContactProxy over the members). Implicitly shared.
*/
class AMICORCORE_EXPORT MetaContact
{
public:
    MetaContact();
    MetaContact(const QString &contactUri, const AbstractContact::Ptr &contact);
    MetaContact(const QString &personUri, const QMap<QString, AbstractContact::Ptr> &contacts);
    MetaContact(const MetaContact &other);
    MetaContact(MetaContact &&other) noexcept;
    MetaContact &operator=(const MetaContact &other);
    MetaContact &operator=(MetaContact &&other) noexcept;
    ~MetaContact();

    QString personUri() const;
    QStringList contactUris() const;
    AbstractContact::List contacts() const;
    AbstractContact::Ptr contact(const QString &contactUri) const;
    const AbstractContact::Ptr &mergedContact() const;
    bool isValid() const;

    //! Appends a member; its position, or -1 (with a warning) when the URI is already a member.
    int insertContact(const QString &contactUri, const AbstractContact::Ptr &contact);
    //! The position of a member its source changed in place, or -1 (with a warning).
    int updateContact(const QString &contactUri, const AbstractContact::Ptr &contact);
    //! Removes a member; the position it had, or -1.
    int removeContact(const QString &contactUri);

private:
    QSharedDataPointer<MetaContactData> d;
};

} // namespace Amicor

Q_DECLARE_TYPEINFO(Amicor::MetaContact, Q_RELOCATABLE_TYPE);
