// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavengine_p.h"

#include "carddavaccounts.h"
#include "carddavaddressbook_p.h"
#include "carddavlogging_p.h"
#include "carddavsecretstore_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>

using Amicor::CardDavAccount;

namespace
{
// The state of an account without a password, at the start of its error line.
const QLatin1String needsPassword("needs a password");
}

// Holds the run-time state of the accounts and drives their syncs, one at a time per account. A
// sync begins in syncAccount(), called by the account's timer or from outside, gets the password
// from memory or the secret store, starts the address books in startSync(), counts their reports
// in onBookSynced() and closes in finishSync(), which sets the timer again when the periodic sync
// is on. Edits find their address book by contact URI in bookOf(). Callbacks look the state up by
// account id, since dropAccount() may have deleted it in between.
struct CardDavEngine::Account {
    CardDavAccount account;
    QList<CardDavAddressBook *> books;
    QString password;
    QTimer *timer = nullptr;
    bool syncing = false;
    int pending = 0;
    QStringList errors;
    int failures = 0;
    //! The errors of the last failed sync, warned about once.
    QStringList warned;
};

// Clears itself when the application object deletes the engine, its child, so existingInstance()
// then gives null and no dangling pointer.
static QPointer<CardDavEngine> s_engine;

CardDavEngine *CardDavEngine::instance()
{
    if (!s_engine) {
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

CardDavEngine::~CardDavEngine()
{
    // Frees the Account records alone; their timers and address books were made with the engine as
    // parent and go with it.
    qDeleteAll(m_accounts);
}

void CardDavEngine::reloadAccounts()
{
    const QList<CardDavAccount> configured = Amicor::CardDavAccounts::accounts();
    QSet<QString> kept;
    for (const CardDavAccount &account : configured) {
        kept.insert(account.id());
        Account *known = m_accounts.value(account.id());
        if (known && known->account == account)
            continue;
        // Changed address books: the account starts over from its caches.
        const QString password = known ? known->password : QString();
        // The old state must go first, since the new one takes the same id in m_accounts; the
        // password is carried over and set after addAccount(), when the new address books exist to
        // receive it.
        if (known)
            dropAccount(account.id());
        addAccount(account);
        if (!password.isEmpty())
            setPassword(account.id(), password);
    }
    const QStringList ids = m_accounts.keys();
    for (const QString &id : ids) {
        if (!kept.contains(id))
            dropAccount(id);
    }
}

void CardDavEngine::addAccount(const CardDavAccount &account)
{
    auto *state = new Account;
    state->account = account;
    state->timer = new QTimer(this);
    // Single shot, because finishSync() picks the next delay by the outcome; the interval thus
    // counts from the end of a sync.
    state->timer->setSingleShot(true);
    const QString id = account.id();
    connect(state->timer, &QTimer::timeout, this, [this, id] { syncAccount(id); });
    const QString prefix = account.contactUriPrefix();
    QUrl origin = account.serverUrl().adjusted(QUrl::RemovePath);
    origin.setPath(QStringLiteral("/"));
    const QList<QUrl> urls = account.addressBooks();
    for (const QUrl &url : urls) {
        // The password goes to the account's server only, whatever the accounts file says.
        if (!CardDavHttp::resolveWithin(origin, url.toString(QUrl::FullyEncoded), origin, true)) {
            qCWarning(lcCardDav) << "ignoring the address book" << url << "of account" << id << "on another server";
            continue;
        }
        auto *book = new CardDavAddressBook(id, url, m_network, this);
        book->loadCache();
        connect(book, &CardDavAddressBook::cardAdded, this,
                [this, prefix](const QString &href, const QByteArray &card) { Q_EMIT cardAdded(prefix + href, card); });
        connect(book, &CardDavAddressBook::cardChanged, this,
                [this, prefix](const QString &href, const QByteArray &card) { Q_EMIT cardChanged(prefix + href, card); });
        connect(book, &CardDavAddressBook::cardRemoved, this,
                [this, prefix](const QString &href) { Q_EMIT cardRemoved(prefix + href); });
        connect(book, &CardDavAddressBook::syncFinished, this,
                [this, id](bool success, const QString &error) { onBookSynced(id, success, error); });
        state->books.append(book);
    }
    m_accounts.insert(id, state);
    // A zero timer waits for the event loop, so reloadAccounts() has handed over a kept password
    // by then.
    if (m_periodic)
        state->timer->start(0);
    // The cached cards of a new account are new to whoever listens.
    for (CardDavAddressBook *book : std::as_const(state->books)) {
        const QList<QPair<QString, QByteArray>> cards = book->cachedCards();
        for (const auto &card : cards)
            Q_EMIT cardAdded(prefix + card.first, card.second);
    }
}

void CardDavEngine::dropAccount(const QString &accountId)
{
    Account *state = m_accounts.take(accountId);
    if (!state)
        return;
    const QString prefix = state->account.contactUriPrefix();
    for (CardDavAddressBook *book : std::as_const(state->books)) {
        const QList<QPair<QString, QByteArray>> cards = book->cachedCards();
        for (const auto &card : cards)
            Q_EMIT cardRemoved(prefix + card.first);
        delete book;
    }
    delete state->timer;
    const bool wasSyncing = state->syncing;
    delete state;
    if (wasSyncing)
        Q_EMIT accountSyncFinished(accountId, false, {QStringLiteral("the account was removed")});
}

QList<QPair<QString, QByteArray>> CardDavEngine::cachedCards() const
{
    QList<QPair<QString, QByteArray>> cards;
    for (const Account *state : m_accounts) {
        const QString prefix = state->account.contactUriPrefix();
        for (const CardDavAddressBook *book : state->books) {
            const QList<QPair<QString, QByteArray>> own = book->cachedCards();
            for (const auto &card : own)
                cards.append({prefix + card.first, card.second});
        }
    }
    return cards;
}

void CardDavEngine::setPassword(const QString &accountId, const QString &password)
{
    Account *state = m_accounts.value(accountId);
    if (!state) {
        qCWarning(lcCardDav) << "no account" << accountId << "to give a password to";
        return;
    }
    state->password = password;
    // Failures already warned about may have come from the old password, so they count as new
    // again.
    state->warned.clear();
    for (CardDavAddressBook *book : std::as_const(state->books))
        book->setCredentials({state->account.userName(), password});
}

bool CardDavEngine::hasPassword(const QString &accountId) const
{
    const Account *state = m_accounts.value(accountId);
    return state && !state->password.isEmpty();
}

QStringList CardDavEngine::accountIds() const
{
    QStringList ids;
    // The configured order is used because a QHash has none; addCard() relies on it to find the
    // first account. Accounts configured but not yet loaded by reloadAccounts() are left out.
    const QList<CardDavAccount> configured = Amicor::CardDavAccounts::accounts();
    for (const CardDavAccount &account : configured) {
        if (m_accounts.contains(account.id()))
            ids.append(account.id());
    }
    return ids;
}

void CardDavEngine::startPeriodicSync()
{
    // A second call must not start the timers anew, which would cut short a running back-off.
    if (m_periodic)
        return;
    m_periodic = true;
    for (Account *state : std::as_const(m_accounts))
        state->timer->start(0);
}

void CardDavEngine::syncAll()
{
    const QStringList ids = accountIds();
    for (const QString &id : ids)
        syncAccount(id);
}

void CardDavEngine::syncAccount(const QString &accountId)
{
    Account *state = m_accounts.value(accountId);
    // A request during a running sync is dropped; the accountSyncFinished() of that sync serves
    // both callers.
    if (!state || state->syncing)
        return;
    state->timer->stop();
    state->syncing = true;
    state->errors.clear();
    if (!state->password.isEmpty())
        return startSync(*state);
    if (!CardDavSecretStore::isAvailable()) {
        state->errors.append(needsPassword + QLatin1String(" (no secret store is running)"));
        return finishSync(*state);
    }
    CardDavSecretStore::read(accountId, this, [this, accountId](const QString &password, const QString &error) {
        Account *state = m_accounts.value(accountId);
        if (!state)
            return;
        if (password.isEmpty()) {
            // The line must begin with needsPassword, as in "needs a password (none stored)",
            // because finishSync() tells a missing password from other failures by that start.
            state->errors.append(needsPassword + QLatin1String(" (") + (error.isEmpty() ? QStringLiteral("none stored") : error) + QLatin1Char(')'));
            return finishSync(*state);
        }
        setPassword(accountId, password);
        startSync(*state);
    });
}

void CardDavEngine::startSync(Account &state)
{
    // Without address books no report would ever bring pending to 0 and the account would stay
    // syncing.
    if (state.books.isEmpty()) {
        state.errors.append(QStringLiteral("has no address book"));
        return finishSync(state);
    }
    // Set in full before the first sync(), so that a book reporting at once cannot bring the count
    // to 0 too early.
    state.pending = int(state.books.size());
    for (CardDavAddressBook *book : std::as_const(state.books))
        book->sync();
}

void CardDavEngine::onBookSynced(const QString &accountId, bool success, const QString &error)
{
    Account *state = m_accounts.value(accountId);
    // A sync that an edit's conflict started outside an account sync reports only here.
    if (!state || !state->syncing) {
        if (!success)
            qCWarning(lcCardDav).noquote() << "sync failed:" << error;
        return;
    }
    // One failing address book does not stop the others. With two books and one failure pending
    // goes 2, 1, 0, errors holds one line, and the account sync as a whole fails.
    if (!success)
        state->errors.append(error);
    if (--state->pending == 0)
        finishSync(*state);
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
        // Replaced, not extended: an error that stays away for one sync and then returns is warned
        // about again.
        state.warned = state.errors;
    }
    if (m_periodic) {
        // After a success failures is 0: the back-off is then not used, but must not shift by -1.
        const int retry = int(qMin<qint64>(qint64(firstRetryMs) << qBound(0, state.failures - 1, 20), lastRetryMs));
        // The first failure shifts by 0 and waits 30 s, the second by 1 for 60 s, the seventh by 6
        // for 1920 s; the eighth would give 3840 s and is held at 3600 s. The shift stops at 20,
        // where the product no longer fits an int but does fit the qint64 used.
        state.timer->start(success ? syncIntervalMs : retry);
    }
    // Copied because a slot may start the next sync, which clears state.errors; syncing is already
    // false, so that is allowed. The signal comes last, as a slot may also drop the account.
    const QStringList errors = state.errors;
    Q_EMIT accountSyncFinished(state.account.id(), success, errors);
}

CardDavAddressBook *CardDavEngine::bookOf(const QString &uri, QString *href) const
{
    for (const Account *state : m_accounts) {
        const QString prefix = state->account.contactUriPrefix();
        // The slash check keeps ids apart that begin alike: with accounts ab and abc, a card of
        // abc also starts with the prefix of ab, but the next character is c. The size check keeps
        // at() within the string.
        if (!uri.startsWith(prefix) || uri.size() <= prefix.size() || uri.at(prefix.size()) != QLatin1Char('/'))
            continue;
        // Without a password an edit could only be refused by the server.
        if (state->password.isEmpty())
            return nullptr;
        *href = uri.mid(prefix.size());
        for (CardDavAddressBook *book : state->books) {
            if (book->hasCard(*href))
                return book;
        }
    }
    return nullptr;
}

bool CardDavEngine::addCard(const QByteArray &vcard)
{
    const QStringList ids = accountIds();
    for (const QString &id : ids) {
        const Account *state = m_accounts.value(id);
        // accountIds() returns loaded accounts, so state is not null. The first account with a
        // book and a password decides: its answer is returned even when false, and no other
        // account is tried.
        if (!state->books.isEmpty() && !state->password.isEmpty())
            return state->books.constFirst()->addCard(vcard);
    }
    return false;
}

bool CardDavEngine::changeCard(const QString &uri, const QByteArray &vcard)
{
    QString href;
    CardDavAddressBook *book = bookOf(uri, &href);
    return book && book->changeCard(href, vcard);
}

bool CardDavEngine::removeCard(const QString &uri)
{
    QString href;
    CardDavAddressBook *book = bookOf(uri, &href);
    return book && book->removeCard(href);
}

#include "moc_carddavengine_p.cpp"
