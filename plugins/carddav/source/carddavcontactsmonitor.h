// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <allcontactsmonitor.h>

#include <vcardconverter.h>

/*!
    The all-contacts monitor of the CardDAV source. Its constructor fills it from the
    caches of every account and reports the initial fetch complete, so that a persons
    model shows the contacts without waiting for a server; then it starts the periodic
    sync, whose changes it announces as they arrive.
*/
class CardDavContactsMonitor : public Amicor::AllContactsMonitor
{
    Q_OBJECT
public:
    CardDavContactsMonitor();
    ~CardDavContactsMonitor() override;

    QMap<QString, Amicor::AbstractContact::Ptr> contacts() override;

private:
    void onCardAdded(const QString &uri, const QByteArray &vcard);
    void onCardRemoved(const QString &uri);

    QMap<QString, Amicor::AbstractContact::Ptr> m_contacts;
    VxContacts::VCardConverter m_converter;
};
