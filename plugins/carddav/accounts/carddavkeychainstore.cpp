// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavkeychainstore_p.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <qt6keychain/keychain.h>

namespace
{
// Keeps account passwords in the desktop's secret store through QtKeychain, with one job per call
// and the account id as the key under one shared service name. Reading, writing and removing ask
// isAvailable() first: without a store the callback runs at once, inside the call, otherwise from
// the job's finished signal. A job's error turns into the callback's error text, and an empty text
// means success.
const QLatin1String service("amicor-carddav");
const QString noStore = QStringLiteral("no secret store is running");

// Starts \a job with the account's key; \a finished runs with it once it ended, while \a context lives.
template<typename Job, typename Finished>
void startJob(Job *job, const QString &accountId, QObject *context, Finished finished)
{
    job->setKey(accountId);
    // The connection ends with the context, so a destroyed caller is not called back, though a
    // started job still runs.
    QObject::connect(job, &QKeychain::Job::finished, context, [job, finished] { finished(job); });
    job->start();
}
}

bool CardDavKeychainStore::isAvailable() const
{
    // The static is filled on the first call and kept for the life of the process, so a store that
    // starts later goes unnoticed.
    static const bool available = [] {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return false;
        const QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() && bus.interface()
            && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
    }();
    return available;
}

void CardDavKeychainStore::read(const QString &accountId, QObject *context, const ReadDone &done)
{
    if (!isAvailable())
        return done(QString(), noStore);
    startJob(new QKeychain::ReadPasswordJob(service), accountId, context, [done](QKeychain::ReadPasswordJob *job) {
        if (job->error() != QKeychain::NoError)
            return done(QString(), job->errorString());
        done(job->textData(), QString());
    });
}

void CardDavKeychainStore::write(const QString &accountId, const QString &password, QObject *context, const Done &done)
{
    if (!isAvailable())
        return done(noStore);
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setTextData(password);
    startJob(job, accountId, context, [done](QKeychain::WritePasswordJob *job) {
        done(job->error() == QKeychain::NoError ? QString() : job->errorString());
    });
}

void CardDavKeychainStore::remove(const QString &accountId, QObject *context, const Done &done)
{
    // Without a store there is nothing to remove, so this reports success where read() and write()
    // report noStore.
    if (!isAvailable())
        return done(QString());
    startJob(new QKeychain::DeletePasswordJob(service), accountId, context, [done](QKeychain::DeletePasswordJob *job) {
        // Nothing stored is as good as removed.
        const bool removed = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        done(removed ? QString() : job->errorString());
    });
}
