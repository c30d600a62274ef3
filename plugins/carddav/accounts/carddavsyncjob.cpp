// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavsyncjob.h"

#include "carddavaccounts.h"
#include "carddavengine_p.h"

#include <vxjob_p.h>

#include <QtCore/QSet>

namespace Amicor
{
// Runs a sync of one account or of all as a single job. start() queues the work, which notes the
// ids to wait for in pending and asks the engine to sync each; every matching accountSyncFinished
// strikes one off. The last one calls finish(), which turns the collected failure lines into the
// job's error and emits the result. Options are read when the queued part runs, so they must be
// set before that.
class CardDavSyncJobPrivate : public VxJobPrivate
{
public:
    QString accountId;
    bool rediscover = false;
    QSet<QString> pending;
    QStringList failures;
};

CardDavSyncJob::CardDavSyncJob(const QString &accountId, QObject *parent)
    : VxJob(*new CardDavSyncJobPrivate, parent)
{
    d_func()->accountId = accountId;
}

CardDavSyncJob::~CardDavSyncJob() = default;

void CardDavSyncJob::start()
{
    // Queued, so that the result can't be emitted inside start(), even when there is nothing to
    // sync.
    QMetaObject::invokeMethod(
        this,
        [this] {
            CardDavEngine *engine = CardDavEngine::instance();
            const QStringList ids = d_func()->accountId.isEmpty() ? engine->accountIds() : QStringList{d_func()->accountId};
            for (const QString &id : ids) {
                if (engine->accountIds().contains(id))
                    d_func()->pending.insert(id);
                else
                    d_func()->failures.append(QStringLiteral("%1: no such account").arg(id));
            }
            // Connected only now that pending is complete, but before the first syncAccount(): an
            // account that fails at once is then heard, and can't end the job while others wait.
            connect(engine, &CardDavEngine::accountSyncFinished, this,
                    [this](const QString &id, bool, const QStringList &errors) {
                        // Ids this job doesn't wait for, or has already counted, stop here;
                        // otherwise finish() could run twice.
                        if (!d_func()->pending.remove(id))
                            return;
                        const CardDavAccount account = CardDavAccounts::account(id);
                        const QString who = QStringLiteral("%1 at %2").arg(account.userName(), account.serverUrl().toString());
                        for (const QString &error : errors)
                            d_func()->failures.append(who + QLatin1String(": ") + error);
                        if (d_func()->pending.isEmpty())
                            finish();
                    });
            // With no account left to wait for, no signal would come to end the job.
            if (d_func()->pending.isEmpty())
                return finish();
            // Copied: a sync that fails at once reports inside the call.
            const QSet<QString> started = d_func()->pending;
            for (const QString &id : started)
                engine->syncAccount(id, d_func()->rediscover);
        },
        Qt::QueuedConnection);
}

void CardDavSyncJob::setRediscovery(bool rediscover)
{
    d_func()->rediscover = rediscover;
}

void CardDavSyncJob::finish()
{
    if (!d_func()->failures.isEmpty()) {
        setError(SyncFailed);
        setErrorDetails(d_func()->failures.join(QLatin1Char('\n')));
    }
    emitResult();
}

QStringList CardDavSyncJob::failures() const
{
    return d_func()->failures;
}
} // namespace Amicor
