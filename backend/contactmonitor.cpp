// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactmonitor.h"

using namespace Amicor;

namespace Amicor
{
// Stores the followed URI, fixed at construction, and the latest contact handle, null at first.
// Only setContact() replaces the handle, and it stores before it emits, so a directly connected
// slot calling contact() gets the new one.
class ContactMonitorPrivate
{
public:
    QString contactUri;
    AbstractContact::Ptr contact;
};
}

ContactMonitor::ContactMonitor(const QString &contactUri)
    : QObject(nullptr)
    , d_ptr(new ContactMonitorPrivate)
{
    Q_D(ContactMonitor);
    d->contactUri = contactUri;
}

ContactMonitor::~ContactMonitor() = default;

QString ContactMonitor::contactUri() const
{
    Q_D(const ContactMonitor);
    return d->contactUri;
}

AbstractContact::Ptr ContactMonitor::contact() const
{
    Q_D(const ContactMonitor);
    return d->contact;
}

void ContactMonitor::setContact(const AbstractContact::Ptr &contact)
{
    Q_D(ContactMonitor);
    d->contact = contact;
    Q_EMIT contactChanged();
}

#include "moc_contactmonitor.cpp"
