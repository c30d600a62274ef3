// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "abstractcontact.h"

/*!
    The merged contact of a person that does not consist of exactly one contact. For a
    list key ("all-" prefix) it joins the lists of all members in member order; for any
    other key the first member with a valid answer answers alone.

    A proxy never changes: the person makes a new one whenever its members change.
*/
// Outside the Amicor namespace: internal to the core library, never seen by its users.
class MetaContactProxy : public Amicor::AbstractContact
{
public:
    explicit MetaContactProxy(const Amicor::AbstractContact::List &contacts);
    ~MetaContactProxy() override;

    QVariant propertyValue(const QString &key) const override;

private:
    const Amicor::AbstractContact::List m_contacts;
};
