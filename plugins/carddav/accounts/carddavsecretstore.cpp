// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavsecretstore_p.h"

#include "carddavlogging_p.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <qt6keychain/keychain.h>

namespace
{
const QLatin1String service("amicor-carddav");
}

namespace CardDavSecretStore
{
bool isAvailable()
{
    static const bool available = [] {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return false;
        const QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() && bus.interface()
            && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
    }();
    return available;
}

void read(const QString &accountId, QObject *context, const std::function<void(const QString &, const QString &)> &done)
{
    if (!isAvailable())
        return done(QString(), QStringLiteral("no secret store is running"));
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(accountId);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done] {
        if (job->error() != QKeychain::NoError)
            return done(QString(), job->errorString());
        done(job->textData(), QString());
    });
    job->start();
}

void write(const QString &accountId, const QString &password)
{
    if (!isAvailable())
        return;
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(accountId);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, job, [job, accountId] {
        if (job->error() != QKeychain::NoError)
            qCWarning(lcCardDav) << "could not keep the password in the secret store for account" << accountId
                                 << job->errorString();
    });
    job->start();
}

bool removeAndWait(const QString &accountId, int timeoutMs)
{
    if (!isAvailable())
        return true;
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(accountId);
    QEventLoop loop;
    bool removed = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        // Nothing stored is as good as removed.
        removed = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        if (!removed)
            qCWarning(lcCardDav) << "the secret store kept the password of account" << accountId << job->errorString();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, [&] {
        qCWarning(lcCardDav) << "the secret store did not answer within" << timeoutMs / 1000 << "s; the password of account"
                             << accountId << "may be kept";
        loop.quit();
    });
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return removed;
}
}
