// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavengine_p.h"

#include "carddavaccounts.h"
#include "carddavdiscoveryjob.h"
#include "carddaveditjob.h"
#include "carddavlogging_p.h"
#include "carddavpasswordcommand_p.h"
#include "carddavsecretstore_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaMethod>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>

using Amicor::CardDavAccount;
using Amicor::CardDavEditJob;

namespace
{
// The state of an account without a password, at the start of its error line.
const QLatin1String needsPassword("needs a password");

// Keeps one state per configured account and drives its address books. reloadAccounts() brings the
// accounts in line with the configuration. syncAccount() gets a password through withPassword(),
// at times rediscovers, and lets startSync() start the books; the last one to report leads to
// finishSync(), which sets the timer for the next round. Edits take the same password path and
// then go to the one book concerned. Because answers arrive later, callbacks capture the account's
// id and look its state up again. Card signals carry contact URIs made of the account's prefix and
// the card's href.
struct PasswordWaiter {
    // A waiter whose context has been deleted is skipped, not called.
    QPointer<QObject> context;
    // Called with an empty error once the password is there.
    std::function<void(const QString &error)> then;
};
}

// One account's state. The map owns it through a unique_ptr, so its address stays the same while
// other accounts come and go.
struct CardDavEngine::Account {
    CardDavAccount account;
    std::vector<std::unique_ptr<CardDavAddressBook>> books;
    CardDavHttp::Access access;
    QTimer timer;
    // True from syncAccount() to finishSync(), the wait for the password included; a second sync
    // of the account is refused meanwhile.
    bool syncing = false;
    // Books the running sync still waits for; when the last one goes, by report or by removal, the
    // sync ends.
    QSet<CardDavAddressBook *> pending;
    QStringList errors;
    qint64 retryAfterSeconds = 0;
    // Failed syncs in a row; they set the back-off in finishSync().
    int failures = 0;
    int syncsSinceDiscovery = 0;
    //! The errors of the last failed sync, warned about once.
    QStringList warned;
    bool askingPassword = false;
    QList<PasswordWaiter> waitingForPassword;
};

static QPointer<CardDavEngine> s_engine;

CardDavEngine *CardDavEngine::instance()
{
    if (!s_engine) {
        // Set before reloadAccounts(), so that code reached from there gets this engine from
        // instance() and not a second one. The application owns the engine, and the QPointer turns
        // null with it.
        s_engine = new CardDavEngine(QCoreApplication::instance());
        s_engine->reloadAccounts();
    }
    return s_engine;
}

CardDavEngine *CardDavEngine::existingInstance()
{
    return s_engine;
}

CardDavEngine::CardDavEngine(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

// Defined here, where Account is complete, as the map's unique_ptrs need it for deletion.
CardDavEngine::~CardDavEngine() = default;

CardDavEngine::Account *CardDavEngine::accountOf(const QString &accountId) const
{
    const auto it = m_accounts.find(accountId);
    return it == m_accounts.end() ? nullptr : it->second.get();
}

void CardDavEngine::reloadAccounts()
{
    const QList<CardDavAccount> configured = Amicor::CardDavAccounts::accounts();
    QSet<QString> kept;
    for (const CardDavAccount &account : configured) {
        kept.insert(account.id());
        if (Account *known = accountOf(account.id())) {
            if (!(known->account == account))
                updateAccount(*known, account);
            continue;
        }
        addAccount(account);
    }
    // Collected first because dropAccount() erases from the map being walked.
    QStringList gone;
    for (const auto &entry : m_accounts) {
        if (!kept.contains(entry.first))
            gone.append(entry.first);
    }
    for (const QString &id : std::as_const(gone))
        dropAccount(id);
}

void CardDavEngine::addAccount(const CardDavAccount &account)
{
    auto owned = std::make_unique<Account>();
    Account &state = *owned;
    state.account = account;
    state.timer.setSingleShot(true);
    const QString id = account.id();
    connect(&state.timer, &QTimer::timeout, this, [this, id] { syncAccount(id); });
    m_accounts.emplace(id, std::move(owned));
    // Done before the books are made, since addBook() hands each one the access as it is then.
    applyAccess(state);
    const QList<QUrl> urls = account.addressBooks();
    for (const QUrl &url : urls)
        addBook(state, url, false);
    if (m_periodic)
        state.timer.start(0);
    // The cached cards of a new account are new to whoever listens; read only when someone does.
    if (!isSignalConnected(QMetaMethod::fromSignal(&CardDavEngine::cardAdded)))
        return;
    const QString prefix = account.contactUriPrefix();
    for (const auto &book : state.books) {
        const QList<QPair<QString, QByteArray>> cards = book->cachedCards();
        for (const auto &card : cards)
            Q_EMIT cardAdded(prefix + card.first, card.second);
    }
}

void CardDavEngine::addBook(Account &state, const QUrl &url, bool announce)
{
    const QString id = state.account.id();
    QUrl origin = state.account.serverUrl().adjusted(QUrl::RemovePath);
    origin.setPath(QStringLiteral("/"));
    // The password goes to the account's server only, whatever the accounts file says.
    if (!CardDavHttp::resolveWithin(origin, url.toString(QUrl::FullyEncoded), origin, true)) {
        qCWarning(lcCardDav) << "ignoring the address book" << url << "of account" << id << "on another server";
        return;
    }
    const QString prefix = state.account.contactUriPrefix();
    auto owned = std::make_unique<CardDavAddressBook>(id, url, m_network);
    CardDavAddressBook *book = owned.get();
    book->setAccess(state.access);
    book->loadCache();
    connect(book, &CardDavAddressBook::cardAdded, this,
            [this, prefix](const QString &href, const QByteArray &card) { Q_EMIT cardAdded(prefix + href, card); });
    connect(book, &CardDavAddressBook::cardChanged, this,
            [this, prefix](const QString &href, const QByteArray &card) { Q_EMIT cardChanged(prefix + href, card); });
    connect(book, &CardDavAddressBook::cardRemoved, this, [this, prefix](const QString &href) { Q_EMIT cardRemoved(prefix + href); });
    connect(book, &CardDavAddressBook::syncFinished, this, [this, id, book](bool success, const QString &error, qint64 wait) {
        Account *state = accountOf(id);
        // A sync that an edit started outside an account sync reports only here.
        if (!state || !state->pending.remove(book)) {
            if (!success)
                qCWarning(lcCardDav).noquote() << "sync failed:" << error;
            return;
        }
        if (!success)
            state->errors.append(error);
        // Books may each report a different wait; the longest counts for the whole account, so 30
        // and 120 give 120.
        state->retryAfterSeconds = qMax(state->retryAfterSeconds, wait);
        if (state->pending.isEmpty())
            finishSync(*state);
    });
    // Queued, because onBookGone() can end up destroying the book, which must not happen while the
    // book is still emitting.
    connect(book, &CardDavAddressBook::collectionGone, this,
            [this, id, book](const QString &error) { onBookGone(id, book, error); }, Qt::QueuedConnection);
    state.books.push_back(std::move(owned));
    if (announce && isSignalConnected(QMetaMethod::fromSignal(&CardDavEngine::cardAdded))) {
        const QList<QPair<QString, QByteArray>> cards = book->cachedCards();
        for (const auto &card : cards)
            Q_EMIT cardAdded(prefix + card.first, card.second);
    }
}

// Books are matched by collection key. With A and B before and B and C now, A is removed, B keeps
// its object and any sync under way, and C is added.
void CardDavEngine::updateAccount(Account &state, const CardDavAccount &account)
{
    QSet<QString> wanted;
    const QList<QUrl> urls = account.addressBooks();
    for (const QUrl &url : urls)
        wanted.insert(CardDavHttp::collectionKey(url));
    const QString prefix = state.account.contactUriPrefix();
    QSet<QString> have;
    for (auto it = state.books.begin(); it != state.books.end();) {
        CardDavAddressBook *book = it->get();
        const QString key = CardDavHttp::collectionKey(book->url());
        if (wanted.contains(key)) {
            have.insert(key);
            ++it;
            continue;
        }
        // Read before the book is erased, since listeners must hear of each card that goes with
        // it.
        const QStringList hrefs = book->cachedHrefs();
        for (const QString &href : hrefs)
            Q_EMIT cardRemoved(prefix + href);
        const bool wasPending = state.pending.remove(book);
        it = state.books.erase(it);
        // The removed book will not report any more, so a sync that waited for it alone has to be
        // ended here.
        if (wasPending && state.pending.isEmpty())
            finishSync(state);
    }
    // Only books new to the account: one refused before stays refused without a second warning.
    const QList<QUrl> before = state.account.addressBooks();
    for (const QUrl &url : before)
        have.insert(CardDavHttp::collectionKey(url));
    // Replaced only after the old list of books was read above; applyAccess() then gives the new
    // trust settings to the books that stay.
    state.account = account;
    applyAccess(state);
    for (const QUrl &url : urls) {
        if (!have.contains(CardDavHttp::collectionKey(url)))
            addBook(state, url, true);
    }
}

void CardDavEngine::dropAccount(const QString &accountId)
{
    const auto it = m_accounts.find(accountId);
    if (it == m_accounts.end())
        return;
    // Taken out of the map first: receivers and waiters called below then find no such account,
    // while its state lives until this function returns.
    const std::unique_ptr<Account> state = std::move(it->second);
    m_accounts.erase(it);
    const QString prefix = state->account.contactUriPrefix();
    for (const auto &book : state->books) {
        const QStringList hrefs = book->cachedHrefs();
        for (const QString &href : hrefs)
            Q_EMIT cardRemoved(prefix + href);
    }
    // A sync waiting here finds its account gone and returns without a report; the
    // accountSyncFinished below is what ends it for listeners.
    for (const PasswordWaiter &waiter : std::as_const(state->waitingForPassword)) {
        if (waiter.context)
            waiter.then(QStringLiteral("the account was removed"));
    }
    if (state->syncing)
        Q_EMIT accountSyncFinished(accountId, false, {QStringLiteral("the account was removed")});
}

void CardDavEngine::applyAccess(Account &state)
{
    const CardDavAccount &account = state.account;
    const CardDavHttp::Access trust = CardDavHttp::trustOf(account);
    if (!account.caFile().isEmpty() && trust.caCertificates.isEmpty())
        qCWarning(lcCardDav) << "no certificate could be read from" << account.caFile() << "for account" << account.id();
    // Only the trust settings are replaced; the authorization, which setPassword() alone sets,
    // survives a change of the account.
    state.access.caCertificates = trust.caCertificates;
    state.access.pinnedSha256 = trust.pinnedSha256;
    for (const auto &book : state.books)
        book->setAccess(state.access);
}

QList<QPair<QString, QString>> CardDavEngine::cachedCardFiles() const
{
    // The accounts as the engine has them, not as the accounts file (read anew) lists them.
    QList<QPair<QString, QString>> files;
    for (const auto &entry : m_accounts) {
        const QString prefix = entry.second->account.contactUriPrefix();
        for (const auto &book : entry.second->books)
            files.append(book->cachedCardFiles(prefix));
    }
    return files;
}

QByteArray CardDavEngine::cachedCard(const QString &uri) const
{
    QString href;
    const CardDavAddressBook *book = bookOf(uri, &href);
    return book ? book->cachedCard(href) : QByteArray();
}

void CardDavEngine::setPassword(const QString &accountId, const QString &password)
{
    Account *state = accountOf(accountId);
    if (!state) {
        qCWarning(lcCardDav) << "no account" << accountId << "to give a password to";
        return;
    }
    state->access.authorization = CardDavHttp::basicAuthorization(state->account.userName(), password);
    // With a new password, an error already warned about is warned about again if it comes back.
    state->warned.clear();
    applyAccess(*state);
}

bool CardDavEngine::hasPassword(const QString &accountId) const
{
    const Account *state = accountOf(accountId);
    return state && !state->access.authorization.isEmpty();
}

// True is no promise: a configured command or an available secret store counts although neither
// has been asked, so withPassword() can still fail. An account with its authorization already set
// needs neither.
bool CardDavEngine::canGetPassword(const QString &accountId) const
{
    const Account *state = accountOf(accountId);
    return state
        && (!state->access.authorization.isEmpty() || !state->account.passwordCommand().isEmpty()
            || CardDavSecretStore::instance()->isAvailable());
}

// On success the callback gets an empty string. It may run before this function returns, when the
// authorization exists or nothing can be asked, so callers must have their state ready first, as
// syncAccount() does with syncing.
void CardDavEngine::withPassword(const QString &accountId, QObject *context, const std::function<void(const QString &)> &then)
{
    Account *state = accountOf(accountId);
    if (!state)
        return then(QStringLiteral("no such account"));
    if (!state->access.authorization.isEmpty())
        return then(QString());
    state->waitingForPassword.append({context, then});
    if (std::exchange(state->askingPassword, true))
        return; // the one question under way answers every waiter
    // Shared by the copies of deliver: the secret store's answer and the timeout both call it, and
    // only the first counts.
    auto answered = std::make_shared<bool>(false);
    auto deliver = [this, accountId, answered](const QString &password, const QString &error) {
        if (std::exchange(*answered, true))
            return;
        Account *state = accountOf(accountId);
        if (!state)
            return;
        // Cleared, and the list emptied below, before any waiter runs, so a waiter that calls
        // withPassword() again does not join a question that is already over.
        state->askingPassword = false;
        if (!password.isEmpty())
            setPassword(accountId, password);
        // Starts with needsPassword so that finishSync() recognises it; an empty secret store
        // gives "needs a password (none stored)".
        const QString why = password.isEmpty() ? needsPassword + QLatin1String(" (") + error + QLatin1Char(')') : QString();
        const QList<PasswordWaiter> waiting = std::exchange(state->waitingForPassword, {});
        for (const PasswordWaiter &waiter : waiting) {
            if (waiter.context)
                waiter.then(why);
        }
    };
    const QStringList command = state->account.passwordCommand();
    // The command takes precedence: with one configured, the secret store is not asked.
    if (!command.isEmpty())
        return CardDavPasswordCommand::run(command, this, deliver);
    if (!CardDavSecretStore::instance()->isAvailable())
        return deliver(QString(), QStringLiteral("no secret store is running"));
    CardDavSecretStore::instance()->read(accountId, this, [deliver](const QString &password, const QString &error) {
        deliver(password, error.isEmpty() ? QStringLiteral("none stored") : error);
    });
    // A password that arrives after this is dropped; the next request asks again.
    QTimer::singleShot(secretStoreTimeoutMs, this, [deliver] {
        deliver(QString(), QStringLiteral("the secret store did not answer within %1 s").arg(secretStoreTimeoutMs / 1000));
    });
}

// In the order of the configuration, not of the map; edit() relies on it to find the first
// account's default book. Accounts the engine has not loaded are left out, so accountOf() finds
// each id returned.
QStringList CardDavEngine::accountIds() const
{
    QStringList ids;
    const QList<CardDavAccount> configured = Amicor::CardDavAccounts::accounts();
    for (const CardDavAccount &account : configured) {
        if (accountOf(account.id()))
            ids.append(account.id());
    }
    return ids;
}

void CardDavEngine::startPeriodicSync()
{
    if (m_periodic)
        return;
    // From here on addAccount() and finishSync() start timers too.
    m_periodic = true;
    for (const auto &entry : m_accounts)
        entry.second->timer.start(0);
}

void CardDavEngine::syncAll()
{
    const QStringList ids = accountIds();
    for (const QString &id : ids)
        syncAccount(id);
}

void CardDavEngine::syncAccount(const QString &accountId, bool rediscover)
{
    Account *state = accountOf(accountId);
    if (!state || state->syncing)
        return;
    state->timer.stop();
    // Set before the password is asked for, as the answer may come at once or take long.
    state->syncing = true;
    state->errors.clear();
    state->retryAfterSeconds = 0;
    withPassword(accountId, this, [this, accountId, rediscover](const QString &error) {
        Account *state = accountOf(accountId);
        if (!state)
            return;
        if (!error.isEmpty()) {
            state->errors.append(error);
            return finishSync(*state);
        }
        // With an interval of 3, say, the third sync looks for new books first and the count
        // starts over; an explicit request does so at once.
        if (rediscover || ++state->syncsSinceDiscovery >= rediscoveryInterval) {
            state->syncsSinceDiscovery = 0;
            return this->rediscover(accountId);
        }
        startSync(*state);
    });
}

// Precondition: the account exists, as syncAccount() has just established. The account's sync
// stays open meanwhile, and both a failed and a successful discovery go on to startSync().
void CardDavEngine::rediscover(const QString &accountId)
{
    Account *state = accountOf(accountId);
    // No password is given here: setAccess() passes on the authorization the engine already holds,
    // so the job does not run the password command again.
    auto *job = new Amicor::CardDavDiscoveryJob(state->account, QString(), this);
    job->setAccess(state->access);
    connect(job, &VxJob::result, this, [this, accountId, job] {
        Account *state = accountOf(accountId);
        if (!state)
            return;
        if (job->error()) {
            // The known books still sync, and none is taken for gone: only a book's own 404 or 410 removes it.
            qCDebug(lcCardDav) << "could not look for new address books of account" << accountId << job->errorString();
            return startSync(*state);
        }
        QList<QUrl> books = state->account.addressBooks();
        QSet<QString> known;
        for (const QUrl &url : std::as_const(books))
            known.insert(CardDavHttp::collectionKey(url));
        const QList<QUrl> found = job->account().addressBooks();
        QSet<QString> listed;
        bool added = false;
        for (const QUrl &url : found) {
            listed.insert(CardDavHttp::collectionKey(url));
            // Books already known here, or for which accountOfAddressBook() names an account, are
            // not added.
            if (!known.contains(CardDavHttp::collectionKey(url)) && Amicor::CardDavAccounts::accountOfAddressBook(url).isEmpty()) {
                qCInfo(lcCardDav) << "account" << accountId << "has a new address book" << url.toString();
                books.append(url);
                added = true;
            }
        }
        // Missing from a full listing of its home: asked whether it is still a book before its sync.
        QSet<QString> homes;
        const QList<QUrl> listedHomes = job->listedHomes();
        for (const QUrl &home : listedHomes)
            homes.insert(CardDavHttp::collectionKey(home));
        QSet<CardDavAddressBook *> unlisted;
        for (const auto &book : state->books) {
            const QString key = CardDavHttp::collectionKey(book->url());
            // Cutting the last segment gives the parent: a key ending in "/home/work" is looked up
            // as one ending in "/home". So a book counts only directly below a listed home, or as
            // the home itself.
            if (!listed.contains(key) && (homes.contains(key) || homes.contains(key.left(key.lastIndexOf(QLatin1Char('/'))))))
                unlisted.insert(book.get());
        }
        if (added) {
            // Should saving fail, updateAccount() still adds the books in this process.
            CardDavAccount updated = state->account;
            updated.setAddressBooks(books);
            // Saved, so that other processes follow; the engine follows through reloadAccounts().
            if (!Amicor::CardDavAccounts::addAccount(updated))
                updateAccount(*state, updated);
        }
        startSync(*state, unlisted);
    });
    job->start();
}

void CardDavEngine::startSync(Account &state, const QSet<CardDavAddressBook *> &unlisted)
{
    if (state.books.empty()) {
        state.errors.append(QStringLiteral("has no address book"));
        return finishSync(state);
    }
    // All books are entered before the first one starts: if one reported at once while alone in
    // pending, finishSync() would run with the others not yet started.
    for (const auto &book : state.books)
        state.pending.insert(book.get());
    // Copied: a book may report at once, or go, while the others start.
    const QSet<CardDavAddressBook *> starting = state.pending;
    for (CardDavAddressBook *book : starting) {
        // A book dropped meanwhile is no longer in pending, so its pointer is only compared here
        // and not used.
        if (state.pending.contains(book))
            book->sync(unlisted.contains(book));
    }
}

void CardDavEngine::onBookGone(const QString &accountId, CardDavAddressBook *book, const QString &error)
{
    Account *state = accountOf(accountId);
    if (!state)
        return;
    // The queued call may come after the book was deleted, so the pointer is compared with the
    // owned books before it is used.
    const auto it = std::find_if(state->books.cbegin(), state->books.cend(), [book](const auto &owned) { return owned.get() == book; });
    if (it == state->books.cend())
        return;
    const QUrl url = book->url();
    // Warned about once, as the failure of this sync.
    qCDebug(lcCardDav) << "removing the address book" << url << "of account" << accountId << error;
    book->dropCache();
    CardDavAccount updated = state->account;
    QList<QUrl> books = updated.addressBooks();
    books.removeIf([&url](const QUrl &other) { return CardDavHttp::collectionKey(other) == CardDavHttp::collectionKey(url); });
    updated.setAddressBooks(books);
    if (!Amicor::CardDavAccounts::addAccount(updated))
        updateAccount(*state, updated);
}

void CardDavEngine::finishSync(Account &state)
{
    state.syncing = false;
    const bool success = state.errors.isEmpty();
    if (success) {
        state.failures = 0;
        state.warned.clear();
    } else {
        ++state.failures;
        for (const QString &error : std::as_const(state.errors)) {
            // A missing password is a state the application resolves, not a fault to warn about on every start.
            if (error.startsWith(needsPassword))
                qCDebug(lcCardDav) << "account" << state.account.id() << error;
            else if (!state.warned.contains(error))
                qCWarning(lcCardDav).noquote() << "account" << state.account.id() << state.account.userName() << error;
        }
        // Replaced, not added to: an error that is absent from one failed sync and then returns is
        // warned about again.
        state.warned = state.errors;
    }
    // Without periodic sync no timer is started. The wait doubles with each failure in a row: the
    // first gives firstRetryMs, the third four times that, up to lastRetryMs.
    if (m_periodic) {
        // After a success failures is 0: the back-off is then not used, but must not shift by -1.
        const qint64 backOff = qMin<qint64>(qint64(firstRetryMs) << qBound(0, state.failures - 1, 20), lastRetryMs);
        // The longer wait wins: a reported 600 s becomes 600000 ms. The limit of one day below,
        // 86400000 ms, also fits the timer's int.
        const qint64 retry = qMax<qint64>(backOff, state.retryAfterSeconds * 1000);
        state.timer.start(success ? syncIntervalMs : int(qMin<qint64>(retry, 24 * 3600 * 1000)));
    }
    // Copied because a receiver may start a new sync, which clears the state's errors, or have the
    // account removed.
    const QStringList errors = state.errors;
    Q_EMIT accountSyncFinished(state.account.id(), success, errors);
}

// Null when no book has the card; href may have been set even then, so only the return value
// tells.
CardDavAddressBook *CardDavEngine::bookOf(const QString &uri, QString *href, Account **account) const
{
    for (const auto &entry : m_accounts) {
        Account *state = entry.second.get();
        const QString prefix = state->account.contactUriPrefix();
        // The character after the prefix must be a slash, as hrefs begin with one: a prefix ending
        // in "a1" then does not match a URI that goes on as "a12/".
        if (!uri.startsWith(prefix) || uri.size() <= prefix.size() || uri.at(prefix.size()) != QLatin1Char('/'))
            continue;
        *href = uri.mid(prefix.size());
        for (const auto &book : state->books) {
            if (book->hasCard(*href)) {
                if (account)
                    *account = state;
                return book.get();
            }
        }
    }
    return nullptr;
}

bool CardDavEngine::canEdit(const QString &uri) const
{
    QString href;
    Account *state = nullptr;
    return bookOf(uri, &href, &state) && canGetPassword(state->account.id());
}

// Outcomes go through finish(): editFinished is emitted first, for every listener, then done is
// called if the context still exists. Both may happen before this function returns, for example
// when there is no target.
void CardDavEngine::edit(Edit edit, const QString &uri, const QByteArray &vcard, const QUrl &addressBook, QObject *context,
                         const EditDone &done)
{
    const QPointer<QObject> guard(context);
    auto finish = [this, guard, done](int error, const QString &text, const QString &cardUri, const QString &copyUri) {
        Q_EMIT editFinished(cardUri, error, text);
        if (guard)
            done(error, text, cardUri, copyUri);
    };
    // The target is found again once the password is there: the accounts may have changed meanwhile.
    auto target = [this, edit, uri, addressBook](QString *href, Account **account) -> CardDavAddressBook * {
        if (edit != AddCard)
            return bookOf(uri, href, account);
        const QStringList ids = accountIds();
        for (const QString &id : ids) {
            Account *state = accountOf(id);
            const QUrl wanted = addressBook.isEmpty() ? state->account.defaultAddressBook() : addressBook;
            for (const auto &book : state->books) {
                if (CardDavHttp::collectionKey(book->url()) == CardDavHttp::collectionKey(wanted)) {
                    *account = state;
                    return book.get();
                }
            }
            if (addressBook.isEmpty())
                break; // the first account's default, or none
        }
        return nullptr;
    };
    QString href;
    Account *state = nullptr;
    // Checked before the password is asked for, so an edit without a target fails at once and
    // starts no password command.
    if (!target(&href, &state)) {
        if (edit == AddCard)
            return finish(CardDavEditJob::NoAddressBook,
                          addressBook.isEmpty() ? QStringLiteral("there is no CardDAV address book to add the card to")
                                                : QStringLiteral("no account syncs the address book %1").arg(addressBook.toString()),
                          QString(), QString());
        return finish(CardDavEditJob::NoSuchCard, QStringLiteral("no CardDAV card %1").arg(uri), uri, QString());
    }
    // The waiter's context is the engine, not the caller's object: the edit goes on and
    // editFinished is emitted even when the caller is gone.
    withPassword(state->account.id(), this, [edit, uri, vcard, target, finish](const QString &error) {
        if (!error.isEmpty())
            return finish(CardDavEditJob::NeedsPassword, error, uri, QString());
        QString href;
        Account *state = nullptr;
        CardDavAddressBook *book = target(&href, &state);
        if (!book)
            return finish(edit == AddCard ? CardDavEditJob::NoAddressBook : CardDavEditJob::NoSuchCard,
                          QStringLiteral("the address book is no longer synced"), uri, QString());
        const QString prefix = state->account.contactUriPrefix();
        // A book dropped while the change is in flight (gone on the server, its account
        // removed) ends its requests unanswered: the change still gets its end.
        auto answered = std::make_shared<bool>(false);
        // The lambda has no receiver object, so the connection lasts until reply disconnects it or
        // the book is gone.
        const QMetaObject::Connection dropped = QObject::connect(book, &QObject::destroyed, [edit, finish, uri, answered] {
            if (!std::exchange(*answered, true))
                finish(edit == AddCard ? CardDavEditJob::NoAddressBook : CardDavEditJob::NoSuchCard,
                       QStringLiteral("the address book is no longer synced"), uri, QString());
        });
        auto reply = [finish, prefix, answered, dropped](int error, const QString &text, const QString &href, const QString &copyHref) {
            // This and the destroyed handler share one flag; whichever comes first reports the
            // outcome.
            if (std::exchange(*answered, true))
                return;
            QObject::disconnect(dropped);
            // An empty href stays empty instead of becoming a bare prefix, which callers would
            // take for a URI.
            finish(error, text, href.isEmpty() ? QString() : prefix + href, copyHref.isEmpty() ? QString() : prefix + copyHref);
        };
        switch (edit) {
        case AddCard:
            return book->addCard(vcard, reply);
        case ChangeCard:
            return book->changeCard(href, vcard, reply);
        case RemoveCard:
            return book->removeCard(href, reply);
        }
    });
}

#include "moc_carddavengine_p.cpp"
