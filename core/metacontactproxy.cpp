// SPDX-License-Identifier: LGPL-2.1-or-later
#include "metacontactproxy_p.h"

using namespace Amicor;

// The elements a member's answer to a list key contributes. QVariant turns text into a
// sequence of characters, but a plain string is a scalar here and contributes nothing.
static QVariantList listElements(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QVariantList();
    default:
        return value.toList();
    }
}

MetaContactProxy::MetaContactProxy(const AbstractContact::List &contacts)
    : m_contacts(contacts)
{
}

MetaContactProxy::~MetaContactProxy() = default;

QVariant MetaContactProxy::propertyValue(const QString &key) const
{
    if (isListKey(key)) {
        // Valid even when empty: a person without values still answers a list.
        QVariantList joined;
        for (const AbstractContact::Ptr &contact : m_contacts) {
            const QVariant value = contact ? contact->propertyValue(key) : QVariant();
            if (!value.isNull())
                joined.append(listElements(value));
        }
        return joined;
    }

    for (const AbstractContact::Ptr &contact : m_contacts) {
        if (!contact)
            continue;
        const QVariant value = contact->propertyValue(key);
        if (value.isValid())
            return value;
    }
    return QVariant();
}
