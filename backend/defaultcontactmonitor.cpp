// SPDX-License-Identifier: LGPL-2.1-or-later
#include "defaultcontactmonitor.h"

using namespace Amicor;

// Follows one contact by filtering the shared all-contacts monitor's signals on the URI. Additions
// and changes store the delivered handle and a removal stores null, all through setContact(),
// which informs listeners. The constructor connects first and then looks the URI up in the current
// set, so a contact that is already there needs no signal.
DefaultContactMonitor::DefaultContactMonitor(const QString &contactUri,
                                             const QSharedPointer<AllContactsMonitor> &allContactsMonitor)
    : ContactMonitor(contactUri)
    , m_allContactsMonitor(allContactsMonitor)
{
    connect(allContactsMonitor.data(), &AllContactsMonitor::contactAdded, this, &DefaultContactMonitor::onContactAdded);
    connect(allContactsMonitor.data(), &AllContactsMonitor::contactRemoved, this, &DefaultContactMonitor::onContactRemoved);
    connect(allContactsMonitor.data(), &AllContactsMonitor::contactChanged, this, &DefaultContactMonitor::onContactChanged);

    // The map is returned by value; naming it keeps the iterator valid until its handle is read.
    const QMap<QString, AbstractContact::Ptr> contacts = allContactsMonitor->contacts();
    const auto it = contacts.constFind(contactUri);
    if (it != contacts.cend())
        setContact(it.value());
}

DefaultContactMonitor::~DefaultContactMonitor() = default;

void DefaultContactMonitor::onContactAdded(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    if (contactUri == this->contactUri())
        setContact(contact);
}

void DefaultContactMonitor::onContactChanged(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    // The handle may be the one already stored; setContact() emits all the same, which makes
    // listeners re-read the properties.
    if (contactUri == this->contactUri())
        setContact(contact);
}

void DefaultContactMonitor::onContactRemoved(const QString &contactUri)
{
    if (contactUri == this->contactUri())
        setContact(AbstractContact::Ptr());
}

#include "moc_defaultcontactmonitor.cpp"
