// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "abstractcontact.h"
#include "amicorbackend_export.h"

#include <QtCore/QObject>
#include <QtCore/QScopedPointer>

namespace Amicor
{
class ContactMonitorPrivate;

/*!
    Follows one contact, named by its contact URI. contactChanged() is emitted at
    every setContact(), also when the handle did not change, so listeners re-read the
    contact's properties each time. contact() is null while the contact is unknown.
    Lives and emits on its source's thread (the GUI thread).
*/
class AMICORBACKEND_EXPORT ContactMonitor : public QObject
{
    Q_OBJECT
public:
    //! Follows \a contactUri; the contact is null until whoever feeds the monitor sets it. No parent.
    explicit ContactMonitor(const QString &contactUri);
    ~ContactMonitor() override;

    //! The URI given at construction.
    QString contactUri() const;
    //! The contact, or null while it is unknown or gone.
    AbstractContact::Ptr contact() const;

    //! Used by whoever feeds the monitor: stores \a contact and emits contactChanged().
    void setContact(const AbstractContact::Ptr &contact);

Q_SIGNALS:
    //! The contact was added, changed or removed: read contact() again.
    void contactChanged();

private:
    Q_DISABLE_COPY(ContactMonitor)
    QScopedPointer<ContactMonitorPrivate> d_ptr;
    Q_DECLARE_PRIVATE(ContactMonitor)
};

} // namespace Amicor
