// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcarddavaccounts_export.h"

#include "vxjob.h"

#include <QtCore/QStringList>

namespace Amicor
{
class CardDavSyncJobPrivate;

/*!
    Syncs CardDAV accounts now, into their caches and to every persons model of the
    process, and reports when all have finished.

    After result(): error() is SyncFailed when any account failed, and failures() holds
    one line per failure, beginning with the account's user name and server.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavSyncJob : public VxJob
{
    Q_OBJECT
public:
    //! Why the sync failed; see errorString() for the details.
    enum Error {
        SyncFailed = FirstSubclassError, //!< at least one account could not be synced
    };
    Q_ENUM(Error)

    //! Syncs the account \a accountId, or every account when it is empty.
    explicit CardDavSyncJob(const QString &accountId = QString(), QObject *parent = nullptr);
    ~CardDavSyncJob() override;

    //! Starts the sync on the event loop; result() follows when it is over.
    void start() override;

    /*!
        Looks for address books that came to the accounts on the server before syncing
        (off by default: the periodic sync does so now and then by itself). A book gone
        from the server is removed with its cards either way, once it answers 404 or 410.
    */
    void setRediscovery(bool rediscover);

    //! One line per failed account or address book; empty after a full success.
    QStringList failures() const;

private:
    void finish();

    Q_DECLARE_PRIVATE(CardDavSyncJob)
};
} // namespace Amicor
