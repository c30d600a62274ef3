// SPDX-License-Identifier: LGPL-2.1-or-later
#include "allcontactsmonitor.h"

#include <QtCore/QMetaMethod>

#include <utility>

using namespace Amicor;

namespace Amicor
{
// Holds a monitor's load state and the additions still waiting for a batch. Each addition is
// signalled at once; it is also queued if the monitor was made for batches and contactsAdded() has
// a listener, until announceBatch() sends the queue. The two pending lists grow and empty
// together, so equal indexes belong to the same contact.
class AllContactsMonitorPrivate
{
public:
    bool initialFetchComplete = false;
    bool initialFetchSuccess = false;
    bool announcesBatches = false;
    // Added, announced one by one, not yet in a batch.
    QStringList pendingUris;
    AbstractContact::List pendingContacts;
};
}

AllContactsMonitor::AllContactsMonitor()
    : AllContactsMonitor(Announcement::EachContact)
{
}

AllContactsMonitor::AllContactsMonitor(Announcement announcement)
    : QObject(nullptr)
    , d_ptr(new AllContactsMonitorPrivate)
{
    d_ptr->announcesBatches = announcement == Announcement::Batches;
}

AllContactsMonitor::~AllContactsMonitor() = default;

QMap<QString, AbstractContact::Ptr> AllContactsMonitor::contacts()
{
    return {};
}

bool AllContactsMonitor::isInitialFetchComplete() const
{
    Q_D(const AllContactsMonitor);
    return d->initialFetchComplete;
}

bool AllContactsMonitor::initialFetchSuccess() const
{
    Q_D(const AllContactsMonitor);
    return d->initialFetchSuccess;
}

bool AllContactsMonitor::announcesBatches() const
{
    Q_D(const AllContactsMonitor);
    return d->announcesBatches;
}

void AllContactsMonitor::announceAdded(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    Q_D(AllContactsMonitor);
    // Kept only for listeners of batches: while a source loads, nobody listens at all.
    if (d->announcesBatches && isSignalConnected(QMetaMethod::fromSignal(&AllContactsMonitor::contactsAdded))) {
        // A listener that is the first to connect between two additions gets only the later one in
        // its batch: add A, connect, add B gives a batch of B alone.
        d->pendingUris.append(contactUri);
        d->pendingContacts.append(contact);
    }
    Q_EMIT contactAdded(contactUri, contact);
}

void AllContactsMonitor::announceBatch()
{
    Q_D(AllContactsMonitor);
    if (d->pendingUris.isEmpty())
        return;
    // Taken out first: a listener may make the source change its set again.
    const QStringList uris = std::exchange(d->pendingUris, {});
    const AbstractContact::List contacts = std::exchange(d->pendingContacts, {});
    // Anything added by a slot during this signal goes into the fresh lists and waits for the next
    // announceBatch().
    Q_EMIT contactsAdded(uris, contacts);
}

void AllContactsMonitor::emitInitialFetchComplete(bool success)
{
    Q_D(AllContactsMonitor);
    // Both flags are set before the signal, so a slot that queries them sees the final result.
    d->initialFetchComplete = true;
    d->initialFetchSuccess = success;
    Q_EMIT initialFetchComplete(success);
}

#include "moc_allcontactsmonitor.cpp"
