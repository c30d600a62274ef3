// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "allcontactsmonitor.h"
#include "contactmonitor.h"

#include <QtCore/QSharedPointer>

/*!
    The contact monitor that feeds itself from its source's all-contacts monitor, which
    it keeps alive for as long as it lives. Sources without a cheaper way to follow one
    contact hand these out. Lives on the source's thread (the GUI thread).
*/
// Outside the Amicor namespace: an older class, kept where existing callers name it.
class AMICORBACKEND_EXPORT DefaultContactMonitor : public Amicor::ContactMonitor
{
    Q_OBJECT
public:
    //! Follows \a contactUri in \a allContactsMonitor, taking the contact at once if the monitor has it.
    DefaultContactMonitor(const QString &contactUri, const QSharedPointer<Amicor::AllContactsMonitor> &allContactsMonitor);
    ~DefaultContactMonitor() override;

private Q_SLOTS:
    void onContactAdded(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    void onContactChanged(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    void onContactRemoved(const QString &contactUri);

private:
    QSharedPointer<Amicor::AllContactsMonitor> m_allContactsMonitor;
};
