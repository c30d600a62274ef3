// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "abstractcontact.h"
#include "amicorbackend_export.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QScopedPointer>

namespace Amicor
{
class AllContactsMonitorPrivate;

/*!
    Holds every contact of one source and announces each contact that joins, changes
    or leaves the set. A source's monitor reports the end of its initial load once with
    emitInitialFetchComplete(), possibly inside its constructor; listeners therefore read
    isInitialFetchComplete() before they wait for initialFetchComplete().

    A changed contact is announced with the same object that is already in the set: the
    source changes it in place.
*/
class AMICORBACKEND_EXPORT AllContactsMonitor : public QObject
{
    Q_OBJECT
public:
    AllContactsMonitor();
    ~AllContactsMonitor() override;

    //! The current set of contacts by contact URI; the base class has none.
    virtual QMap<QString, AbstractContact::Ptr> contacts();

    bool isInitialFetchComplete() const;
    bool initialFetchSuccess() const;

Q_SIGNALS:
    void contactChanged(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    void contactAdded(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);
    void initialFetchComplete(bool success);

protected Q_SLOTS:
    //! Marks the initial fetch complete with \a success and announces it. Call it once.
    void emitInitialFetchComplete(bool success);

private:
    Q_DISABLE_COPY(AllContactsMonitor)
    QScopedPointer<AllContactsMonitorPrivate> d_ptr;
    Q_DECLARE_PRIVATE(AllContactsMonitor)
};

} // namespace Amicor
