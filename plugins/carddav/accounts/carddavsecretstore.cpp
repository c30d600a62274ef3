// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavsecretstore_p.h"

#include "carddavkeychainstore_p.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <optional>

namespace
{
// Holds the process's one secret store, made on demand, and turns its asynchronous remove() into a
// blocking call with a nested event loop.
std::unique_ptr<CardDavSecretStore> &theStore()
{
    static std::unique_ptr<CardDavSecretStore> store;
    return store;
}
}

CardDavSecretStore::~CardDavSecretStore() = default;

CardDavSecretStore *CardDavSecretStore::instance()
{
    std::unique_ptr<CardDavSecretStore> &store = theStore();
    if (!store)
        store = std::make_unique<CardDavKeychainStore>();
    return store.get();
}

void CardDavSecretStore::setInstance(std::unique_ptr<CardDavSecretStore> store)
{
    theStore() = std::move(store);
}

QString CardDavSecretStore::removeAndWait(const QString &accountId, int timeoutMs)
{
    if (!isAvailable())
        return {};
    QEventLoop loop;
    std::optional<QString> answer;
    // The loop is also the context: once it is destroyed on return, a late answer must not run
    // this callback, which refers to locals.
    remove(accountId, &loop, [&](const QString &error) {
        answer = error;
        loop.quit();
    });
    // An answer given inside remove() has quit a loop that was not running yet, so exec() would
    // sit out the whole timeout.
    if (!answer) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!answer)
        return QStringLiteral("the secret store did not answer within %1 s").arg(timeoutMs / 1000);
    return *answer;
}
