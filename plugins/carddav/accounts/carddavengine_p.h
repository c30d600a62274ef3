// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"
#include "carddavaccount.h"
#include "carddavaddressbook_p.h"

#include <QtCore/QObject>
#include <QtCore/QSet>

#include <functional>
#include <map>
#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
QT_END_NAMESPACE

/*!
    The process's CardDAV side: the configured accounts with their address books and
    caches, their passwords for this run, the periodic sync with back-off after
    failures, the rediscovery of address books, and the edits. Made on first use on the
    thread that asks (the GUI thread) and kept until the process ends. Cards are named by
    contact URI: CardDavAccount::contactUriPrefix() followed by the card's path on the
    server.

    A password is awaited where it is needed: given in this process, else the account's
    password command, else the secret store (at most secretStoreTimeoutMs).

    Each distinct failure of an account is warned about once; while it lasts, the account
    is tried again after 30 s, doubling up to an hour, and never before a server's
    Retry-After has passed. Every rediscoveryInterval-th sync of an account, and every
    sync asked for with rediscovery, first looks for address books that came or went.

    A book goes with its cards, after one warning (the failure of that sync), when the
    server answers 404 or 410 for it, or when a complete discovery (every request
    answered, the home listed from the URL asked and not cut short) lists its home
    without it and the book, asked, is no address book any more (403, 404, 410, or
    another resource). A book that still answers as one stays: its own answer wins over
    the listing. A failed or partial discovery, or one from a book's own URL (the
    account was added with it), lists no home and removes nothing.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavEngine : public QObject
{
    Q_OBJECT
public:
    enum Edit { AddCard, ChangeCard, RemoveCard };
    using EditDone = CardDavAddressBook::EditDone;

    static CardDavEngine *instance();
    //! The engine if one was made, else null; never makes one.
    static CardDavEngine *existingInstance();

    //! Follows the accounts file again: new accounts and books come, removed ones go with their cards.
    void reloadAccounts();

    //! uri to cache file of every cached card of every account, without reading them.
    QList<QPair<QString, QString>> cachedCardFiles() const;
    //! The cached text of the card \a uri, as the server sent it; empty when there is none.
    QByteArray cachedCard(const QString &uri) const;

    void setPassword(const QString &accountId, const QString &password);
    bool hasPassword(const QString &accountId) const;
    //! True when a password is given, or a password command or a secret store can give one.
    bool canGetPassword(const QString &accountId) const;

    //! Syncs every account now; accountSyncFinished() follows for each.
    void syncAll();
    //! Syncs \a accountId now, first looking for address books that came or went when \a rediscover.
    void syncAccount(const QString &accountId, bool rediscover = false);
    QStringList accountIds() const;
    //! Turns the periodic sync on; the first runs at once.
    void startPeriodicSync();

    //! True when \a uri names a cached card of an account that has, or can get, a password.
    bool canEdit(const QString &uri) const;

    /*!
        Sends one change: a new card \a vcard to \a addressBook (the first account's
        default when empty), or a change or deletion of the card \a uri. \a done follows,
        unless \a context is gone by then; editFinished() too.
    */
    void edit(Edit edit, const QString &uri, const QByteArray &vcard, const QUrl &addressBook, QObject *context,
              const EditDone &done);

    static constexpr int syncIntervalMs = 15 * 60 * 1000;
    static constexpr int firstRetryMs = 30 * 1000;
    static constexpr int lastRetryMs = 60 * 60 * 1000;
    static constexpr int rediscoveryInterval = 8;
    static constexpr int secretStoreTimeoutMs = 30 * 1000;

Q_SIGNALS:
    void cardAdded(const QString &uri, const QByteArray &vcard);
    void cardChanged(const QString &uri, const QByteArray &vcard);
    void cardRemoved(const QString &uri);
    //! \a errors holds one line per failed address book (or "needs a password").
    void accountSyncFinished(const QString &accountId, bool success, const QStringList &errors);
    //! An edit ended: \a error is 0 or a CardDavEditJob::Error, \a errorString one line for users.
    void editFinished(const QString &uri, int error, const QString &errorString);

private:
    struct Account;
    explicit CardDavEngine(QObject *parent = nullptr);
    ~CardDavEngine() override;

    Account *accountOf(const QString &accountId) const;
    void addAccount(const Amicor::CardDavAccount &account);
    void addBook(Account &state, const QUrl &url, bool announce);
    void dropAccount(const QString &accountId);
    void updateAccount(Account &state, const Amicor::CardDavAccount &account);
    void applyAccess(Account &state);
    void withPassword(const QString &accountId, QObject *context, const std::function<void(const QString &error)> &then);
    void rediscover(const QString &accountId);
    void startSync(Account &account, const QSet<CardDavAddressBook *> &unlisted = {});
    void onBookSynced(const QString &accountId, bool success, const QString &error, qint64 retryAfterSeconds);
    void onBookGone(const QString &accountId, CardDavAddressBook *book, const QString &error);
    void finishSync(Account &account);
    CardDavAddressBook *bookOf(const QString &uri, QString *href, Account **account = nullptr) const;

    QNetworkAccessManager *m_network;
    std::map<QString, std::unique_ptr<Account>> m_accounts;
    bool m_periodic = false;
};
