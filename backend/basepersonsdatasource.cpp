// SPDX-License-Identifier: LGPL-2.1-or-later
#include "basepersonsdatasource.h"
#include "defaultcontactmonitor.h"

#include <QtCore/QHash>
#include <QtCore/QWeakPointer>

using namespace Amicor;

namespace Amicor
{
// Caches monitors by weak reference and makes one when no live one exists. Both getters try to
// lock the weak pointer, and otherwise call the virtual factory, own its result and remember it
// weakly. The default single-contact factory goes back through allContactsMonitor(), so its
// monitors share the source's global one.
class BasePersonsDataSourcePrivate
{
public:
    QWeakPointer<AllContactsMonitor> allContactsMonitor;
    QHash<QString, QWeakPointer<ContactMonitor>> contactMonitors;
};
}

BasePersonsDataSource::BasePersonsDataSource(QObject *parent, const QVariantList &args)
    : QObject(parent)
    , d_ptr(new BasePersonsDataSourcePrivate)
{
    Q_UNUSED(args)
}

BasePersonsDataSource::~BasePersonsDataSource() = default;

QSharedPointer<AllContactsMonitor> BasePersonsDataSource::allContactsMonitor()
{
    Q_D(BasePersonsDataSource);
    QSharedPointer<AllContactsMonitor> monitor = d->allContactsMonitor.toStrongRef();
    if (!monitor) {
        // The local strong pointer keeps the new monitor alive until the caller has it; the weak
        // member can't.
        monitor.reset(createGlobalMonitor());
        d->allContactsMonitor = monitor;
    }
    return monitor;
}

QSharedPointer<ContactMonitor> BasePersonsDataSource::contactMonitor(const QString &contactUri)
{
    Q_D(BasePersonsDataSource);
    // A URI asked for the first time gets a null weak pointer here, so new and expired entries
    // take the same path.
    QWeakPointer<ContactMonitor> &entry = d->contactMonitors[contactUri];
    QSharedPointer<ContactMonitor> monitor = entry.toStrongRef();
    if (!monitor) {
        monitor.reset(createContactMonitor(contactUri));
        // createContactMonitor may have grown the table and moved the entry.
        d->contactMonitors.insert(contactUri, monitor);
    }
    return monitor;
}

ContactMonitor *BasePersonsDataSource::createContactMonitor(const QString &contactUri)
{
    return new DefaultContactMonitor(contactUri, allContactsMonitor());
}

#include "moc_basepersonsdatasource.cpp"
