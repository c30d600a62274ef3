// SPDX-License-Identifier: LGPL-2.1-or-later
#include "allcontactsmonitor.h"

using namespace Amicor;

namespace Amicor
{
// Keeps the outcome of a source's initial load in two flags that start false and are written only
// by emitInitialFetchComplete(). The contacts themselves are left to subclasses that override
// contacts().
class AllContactsMonitorPrivate
{
public:
    bool initialFetchComplete = false;
    bool initialFetchSuccess = false;
};
}

AllContactsMonitor::AllContactsMonitor()
    : QObject(nullptr)
    , d_ptr(new AllContactsMonitorPrivate)
{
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

void AllContactsMonitor::emitInitialFetchComplete(bool success)
{
    Q_D(AllContactsMonitor);
    // Both flags are set before the signal goes out, so a directly connected slot already reads
    // the final state.
    d->initialFetchComplete = true;
    d->initialFetchSuccess = success;
    Q_EMIT initialFetchComplete(success);
}

#include "moc_allcontactsmonitor.cpp"
