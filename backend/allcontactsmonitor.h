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

    A monitor lives on its source's thread (the GUI thread) and emits there; it belongs to
    the shared pointers that BasePersonsDataSource::allContactsMonitor() hands out.
*/
class AMICORBACKEND_EXPORT AllContactsMonitor : public QObject
{
    Q_OBJECT
public:
    //! Makes a monitor whose initial fetch is pending; it has no parent.
    AllContactsMonitor();
    ~AllContactsMonitor() override;

    //! The current set of contacts by contact URI, also before the initial fetch is complete; the base class has none.
    virtual QMap<QString, AbstractContact::Ptr> contacts();

    //! True once the source reported the end of its initial load; it never turns false again.
    bool isInitialFetchComplete() const;
    //! Whether the initial load succeeded; false while it is pending and when the source could not load everything.
    bool initialFetchSuccess() const;

Q_SIGNALS:
    //! The data of the contact \a contactUri changed; \a contact is the object already in the set.
    void contactChanged(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    //! \a contact joined the set under \a contactUri; it is in contacts() already.
    void contactAdded(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    //! The contact \a contactUri left the set.
    void contactRemoved(const QString &contactUri);
    //! The initial load ended; \a success is false when the source could not load everything.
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
