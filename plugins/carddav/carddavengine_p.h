// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"
#include "carddavaccount.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
class QTimer;
QT_END_NAMESPACE

class CardDavAddressBook;

/*!
    The process's CardDAV side: the configured accounts with their address books and
    caches, their passwords for this run, the periodic sync with back-off after
    failures, and the edits. Made on first use on the thread that asks (the GUI
    thread) and kept until the process ends. Cards are named by contact URI:
    CardDavAccount::contactUriPrefix() followed by the card's path on the server.

    Each distinct failure of an account is warned about once; while it lasts, the account
    is tried again after 30 s, doubling up to an hour.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavEngine : public QObject
{
    Q_OBJECT
public:
    static CardDavEngine *instance();
    //! The engine if one was made, else null; never makes one.
    static CardDavEngine *existingInstance();

    //! Follows the accounts file again: new accounts come, removed ones go with their cards.
    void reloadAccounts();

    //! uri to card text of every cached card of every account.
    QList<QPair<QString, QByteArray>> cachedCards() const;

    void setPassword(const QString &accountId, const QString &password);
    bool hasPassword(const QString &accountId) const;

    //! Syncs every account now; accountSyncFinished() follows for each.
    void syncAll();
    void syncAccount(const QString &accountId);
    QStringList accountIds() const;
    //! Turns the periodic sync on; the first runs at once.
    void startPeriodicSync();

    //! Sends a new card to the first address book of the first account; false when there is none.
    [[nodiscard]] bool addCard(const QByteArray &vcard);
    //! Sends the card \a uri anew; false when it is no cached card of an account with a password.
    [[nodiscard]] bool changeCard(const QString &uri, const QByteArray &vcard);
    //! Deletes the card \a uri on the server; false as for changeCard().
    [[nodiscard]] bool removeCard(const QString &uri);

    static constexpr int syncIntervalMs = 15 * 60 * 1000;
    static constexpr int firstRetryMs = 30 * 1000;
    static constexpr int lastRetryMs = 60 * 60 * 1000;

Q_SIGNALS:
    void cardAdded(const QString &uri, const QByteArray &vcard);
    void cardChanged(const QString &uri, const QByteArray &vcard);
    void cardRemoved(const QString &uri);
    //! \a errors holds one line per failed address book (or "needs a password").
    void accountSyncFinished(const QString &accountId, bool success, const QStringList &errors);

private:
    struct Account;
    explicit CardDavEngine(QObject *parent = nullptr);
    ~CardDavEngine() override;

    void addAccount(const Amicor::CardDavAccount &account);
    void dropAccount(const QString &accountId);
    void startSync(Account &account);
    void onBookSynced(const QString &accountId, bool success, const QString &error);
    void finishSync(Account &account);
    CardDavAddressBook *bookOf(const QString &uri, QString *href) const;

    QNetworkAccessManager *m_network;
    QHash<QString, Account *> m_accounts;
    bool m_periodic = false;
};
