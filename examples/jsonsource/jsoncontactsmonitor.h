// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <Amicor/allcontactsmonitor.h>

#include <QtCore/QFileSystemWatcher>

/*!
    All contacts of one JSON file, keyed by the URI "json:" + the contact's "id". The
    monitor reads the file in its constructor, reports the initial fetch there, and
    follows the file: every change is announced as contacts added, changed or removed.
*/
class JsonContactsMonitor : public Amicor::AllContactsMonitor
{
    Q_OBJECT
public:
    explicit JsonContactsMonitor(const QString &fileName);
    ~JsonContactsMonitor() override;

    QMap<QString, Amicor::AbstractContact::Ptr> contacts() override;

    static QString contactUri(const QString &id);

private:
    bool reload();
    void watch();

    QString m_fileName;
    QMap<QString, Amicor::AbstractContact::Ptr> m_contacts;
    QFileSystemWatcher m_watcher;
};
