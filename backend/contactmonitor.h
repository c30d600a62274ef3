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
*/
class AMICORBACKEND_EXPORT ContactMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ContactMonitor(const QString &contactUri);
    ~ContactMonitor() override;

    QString contactUri() const;
    AbstractContact::Ptr contact() const;

    //! Used by whoever feeds the monitor: stores \a contact and emits contactChanged().
    void setContact(const AbstractContact::Ptr &contact);

Q_SIGNALS:
    void contactChanged();

private:
    Q_DISABLE_COPY(ContactMonitor)
    QScopedPointer<ContactMonitorPrivate> d_ptr;
    Q_DECLARE_PRIVATE(ContactMonitor)
};

} // namespace Amicor
