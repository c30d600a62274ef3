// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavaccounts.h"

#include "carddavcache_p.h"
#include "carddavengine_p.h"
#include "carddavhttp_p.h"
#include "carddavlogging_p.h"
#include "carddavsecretstore_p.h"

#include <QtCore/QSet>
#include <QtCore/QSettings>

namespace
{
// Reads and writes the accounts file, an INI file with one group per account id and a top-level
// list that gives the order. There is no list in memory: each lookup goes through accounts(),
// which parses the file again and drops entries that don't fit their id. Adding and removing write
// the file first and then have a running engine reload it, so the file must be complete by then.
// Passwords take another path, to the engine and, if wanted, the secret store.
const QLatin1String serverKey("server");
const QLatin1String userKey("user");
const QLatin1String addressBooksKey("addressBooks");
const QLatin1String orderKey("order");
const QLatin1String defaultBookKey("defaultAddressBook");
const QLatin1String caFileKey("caFile");
const QLatin1String fingerprintKey("trustedFingerprint");
const QLatin1String passwordCommandKey("passwordCommand");

// One set of bounds for the process. An address book reads syncSeconds when a sync starts, so a
// sync already running keeps its deadline.
Amicor::CardDavAccounts::Limits s_limits;

// Every change is followed by the process's engine, if it runs.
void accountsChanged()
{
    if (CardDavEngine *engine = CardDavEngine::existingInstance())
        engine->reloadAccounts();
}
}

namespace Amicor::CardDavAccounts
{
QString settingsPath()
{
    return CardDavCache::dataFolder() + QLatin1String("/accounts.conf");
}

Limits limits()
{
    return s_limits;
}

void setLimits(const Limits &limits)
{
    s_limits = limits;
}

QList<CardDavAccount> accounts()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    // This list decides which accounts exist: a group whose id is missing from it is not read.
    const QStringList order = settings.value(orderKey).toStringList();
    QList<CardDavAccount> result;
    for (const QString &id : order) {
        settings.beginGroup(id);
        // The constructor derives the id anew from server and user, which is what the check after
        // the group compares with the group's name.
        CardDavAccount account(QUrl(settings.value(serverKey).toString()), settings.value(userKey).toString());
        QList<QUrl> books;
        const QStringList urls = settings.value(addressBooksKey).toStringList();
        for (const QString &url : urls)
            books.append(QUrl(url));
        account.setAddressBooks(books);
        account.setDefaultAddressBook(QUrl(settings.value(defaultBookKey).toString()));
        account.setCaFile(settings.value(caFileKey).toString());
        account.setTrustedFingerprint(settings.value(fingerprintKey).toString());
        account.setPasswordCommand(settings.value(passwordCommandKey).toStringList());
        // Closed before the check below, whose "continue" would otherwise leave the next account's
        // group nested in this one.
        settings.endGroup();
        // An entry whose id does not fit its server and user was edited by hand; its
        // contact URIs would not be its own.
        if (!account.isValid() || account.id() != id) {
            qCWarning(lcCardDav) << "ignoring the malformed account" << id << "in" << settingsPath();
            continue;
        }
        result.append(account);
    }
    return result;
}

CardDavAccount account(const QString &id)
{
    const QList<CardDavAccount> all = accounts();
    for (const CardDavAccount &account : all) {
        if (account.id() == id)
            return account;
    }
    return {};
}

QString accountOfAddressBook(const QUrl &addressBook, const QString &exceptAccount)
{
    // Keys are compared instead of URLs, so two spellings of one collection match.
    const QString key = CardDavHttp::collectionKey(addressBook);
    const QList<CardDavAccount> all = accounts();
    for (const CardDavAccount &account : all) {
        // Lets addAccount() save an account again without its own books counting as a clash.
        if (account.id() == exceptAccount)
            continue;
        const QList<QUrl> books = account.addressBooks();
        for (const QUrl &book : books) {
            if (CardDavHttp::collectionKey(book) == key)
                return account.id();
        }
    }
    return {};
}

bool addAccount(const CardDavAccount &account)
{
    if (!account.isValid())
        return false;
    // The same book under two accounts would list every card twice.
    const QList<QUrl> urls = account.addressBooks();
    for (const QUrl &url : urls) {
        const QString other = accountOfAddressBook(url, account.id());
        if (!other.isEmpty()) {
            qCWarning(lcCardDav) << "the address book" << url.toString() << "is synced by the account" << other << "already";
            return false;
        }
    }
    {
        // The inner block ends the life of the settings object before accountsChanged() makes the
        // engine read the file.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QStringList order = settings.value(orderKey).toStringList();
        // An id already listed keeps its place, so saving an account again replaces its values
        // without moving it.
        if (!order.contains(account.id()))
            order.append(account.id());
        // Written before beginGroup(), since inside the group the key would become part of the
        // account.
        settings.setValue(orderKey, order);
        settings.beginGroup(account.id());
        settings.setValue(serverKey, account.serverUrl().toString(QUrl::FullyEncoded));
        settings.setValue(userKey, account.userName());
        QStringList books;
        QSet<QString> keys;
        // Of two spellings of one book only the first is saved, so accounts() does not return the
        // book twice.
        for (const QUrl &url : urls) {
            const QString key = CardDavHttp::collectionKey(url);
            if (!keys.contains(key)) {
                keys.insert(key);
                books.append(url.toString(QUrl::FullyEncoded));
            }
        }
        settings.setValue(addressBooksKey, books);
        settings.setValue(defaultBookKey, account.defaultAddressBook().toString(QUrl::FullyEncoded));
        settings.setValue(caFileKey, account.caFile());
        settings.setValue(fingerprintKey, account.trustedFingerprint());
        settings.setValue(passwordCommandKey, account.passwordCommand());
        settings.endGroup();
        // QSettings writes lazily; only after sync() does status() tell whether the file was
        // written.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            qCWarning(lcCardDav) << "cannot write the accounts file" << settingsPath();
            return false;
        }
    }
    accountsChanged();
    return true;
}

bool removeAccount(const QString &id, QString *errorString)
{
    // Hands the reason to the caller, if it asked for one, and returns false, so that each failing
    // exit is a single return.
    const auto failed = [errorString](const QString &why) {
        if (errorString)
            *errorString = why;
        return false;
    };
    // Looks through accounts(), so an entry ignored there as malformed counts as no account here.
    if (!account(id).isValid())
        return failed(QStringLiteral("there is no account %1").arg(id));
    // First the password: an account whose secret stays is not gone, and removing it again finishes the job.
    if (const QString kept = CardDavSecretStore::instance()->removeAndWait(id); !kept.isEmpty()) {
        qCWarning(lcCardDav) << "the secret store kept the password of account" << id << kept;
        return failed(QStringLiteral("the secret store kept the password of the account %1: %2").arg(id, kept));
    }
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        QStringList order = settings.value(orderKey).toStringList();
        // The file is read again after the wait for the secret store; an id that has left the list
        // by then is reported like an unknown one.
        if (!order.removeOne(id))
            return failed(QStringLiteral("there is no account %1").arg(id));
        settings.setValue(orderKey, order);
        // Removes the whole group, since QSettings drops a key together with all its children.
        settings.remove(id);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return failed(QStringLiteral("cannot write the accounts file %1").arg(settingsPath()));
    }
    accountsChanged();
    // By now the account is gone from the file, so leftover cards are worth a warning but don't
    // turn the result into a failure.
    if (!CardDavCache::removeAccount(id))
        qCWarning(lcCardDav) << "could not remove every cached card of the account" << id << "from" << CardDavCache::rootFolder();
    return true;
}

void setPassword(const QString &id, const QString &password, PasswordKeeping keeping)
{
    CardDavEngine *engine = CardDavEngine::instance();
    // The engine gets the password first, so it can be used in this process even when no store is
    // available or the write below fails.
    engine->setPassword(id, password);
    if (keeping != RememberInSecretStore || !CardDavSecretStore::instance()->isAvailable())
        return;
    // A failed write is only logged; the caller of setPassword() gets no result for it.
    CardDavSecretStore::instance()->write(id, password, engine, [id](const QString &error) {
        if (!error.isEmpty())
            qCWarning(lcCardDav) << "could not keep the password in the secret store for account" << id << error;
    });
}

bool hasPassword(const QString &id)
{
    return CardDavEngine::instance()->hasPassword(id);
}

bool isSecretStoreAvailable()
{
    return CardDavSecretStore::instance()->isAvailable();
}
} // namespace Amicor::CardDavAccounts
