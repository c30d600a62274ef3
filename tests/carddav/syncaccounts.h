// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <carddavsyncjob.h>

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>

/*!
    Removes what an earlier run left in the sandboxed data folder (merges, CardDAV caches
    and accounts, vCard folder), so that a run starts from nothing; false if it could not.
*/
[[nodiscard]] inline bool clearDataFolders()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const char *folder : {"amicor", "amicorcarddav", "amicorvcard"}) {
        if (!QDir(data + QLatin1Char('/') + QLatin1String(folder)).removeRecursively())
            return false;
    }
    return true;
}

/*!
    Syncs every CardDAV account of the process and waits for the end; the failure lines.
    With \a rediscover the accounts' address books are looked for first, as "account sync" does.
*/
inline QStringList syncAccounts(bool rediscover = false)
{
    auto *job = new Amicor::CardDavSyncJob;
    job->setRediscovery(rediscover);
    QSignalSpy done(job, &VxJob::result);
    QStringList failures;
    QObject::connect(job, &VxJob::result, [&] { failures = job->failures(); });
    job->start();
    return done.wait(30000) ? failures : QStringList{QStringLiteral("the sync did not end")};
}
