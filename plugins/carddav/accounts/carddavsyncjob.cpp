// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavsyncjob.h"

#include "carddavaccounts.h"
#include "carddavengine_p.h"

#include <QtCore/QSet>

namespace Amicor
{
class CardDavSyncJobPrivate
{
public:
    QString accountId;
    bool rediscover = false;
    QSet<QString> pending;
    QStringList failures;
};

CardDavSyncJob::CardDavSyncJob(const QString &accountId, QObject *parent)
    : VxJob(parent)
    , d(new CardDavSyncJobPrivate)
{
    d->accountId = accountId;
}

CardDavSyncJob::~CardDavSyncJob() = default;

void CardDavSyncJob::start()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            CardDavEngine *engine = CardDavEngine::instance();
            const QStringList ids = d->accountId.isEmpty() ? engine->accountIds() : QStringList{d->accountId};
            for (const QString &id : ids) {
                if (engine->accountIds().contains(id))
                    d->pending.insert(id);
                else
                    d->failures.append(QStringLiteral("%1: no such account").arg(id));
            }
            connect(engine, &CardDavEngine::accountSyncFinished, this,
                    [this](const QString &id, bool, const QStringList &errors) {
                        if (!d->pending.remove(id))
                            return;
                        const CardDavAccount account = CardDavAccounts::account(id);
                        const QString who = QStringLiteral("%1 at %2").arg(account.userName(), account.serverUrl().toString());
                        for (const QString &error : errors)
                            d->failures.append(who + QLatin1String(": ") + error);
                        if (d->pending.isEmpty())
                            finish();
                    });
            if (d->pending.isEmpty())
                return finish();
            // Copied: a sync that fails at once reports inside the call.
            const QSet<QString> started = d->pending;
            for (const QString &id : started)
                engine->syncAccount(id, d->rediscover);
        },
        Qt::QueuedConnection);
}

void CardDavSyncJob::setRediscovery(bool rediscover)
{
    d->rediscover = rediscover;
}

void CardDavSyncJob::finish()
{
    if (!d->failures.isEmpty()) {
        setError(SyncFailed);
        setErrorDetails(d->failures.join(QLatin1Char('\n')));
    }
    emitResult();
}

QStringList CardDavSyncJob::failures() const
{
    return d->failures;
}
} // namespace Amicor
