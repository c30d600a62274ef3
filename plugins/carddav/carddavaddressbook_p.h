// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"
#include "carddavcache_p.h"
#include "carddavhttp_p.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
class QNetworkReply;
QT_END_NAMESPACE

/*!
    One address book on a CardDAV server and its local cache: syncs it and sends the
    edits of its cards.

    A sync lists what changed with sync-collection (RFC 6578) from the stored token, or
    with a PROPFIND of every ETag when the server has no sync report or the token
    expired, then fetches the new and changed cards with addressbook-multiget in
    batches. Fetched cards are cached and announced as they arrive; removals and the
    new token are applied only once everything arrived, so a sync that fails half way
    loses nothing and the next one, from the old token, catches up.

    Edits carry the card's stored ETag (If-Match), new cards If-None-Match: *, so that
    nothing the server has is overwritten unseen: a conflict (412) keeps the server's
    version, which the sync that follows fetches.

    Every href a server sends is resolved against the address book and dropped unless it
    lies below it on the same host.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavAddressBook : public QObject
{
    Q_OBJECT
public:
    //! Cards fetched per addressbook-multiget request.
    static constexpr int batchSize = 100;

    CardDavAddressBook(const QString &accountId, const QUrl &url, QNetworkAccessManager *network, QObject *parent = nullptr);
    ~CardDavAddressBook() override;

    QUrl url() const { return m_url; }

    //! Reads the cache index; the cached cards are then in cachedCards().
    void loadCache();
    //! href to card text of every cached card.
    QList<QPair<QString, QByteArray>> cachedCards() const;
    bool hasCard(const QString &href) const { return m_cache.contains(href); }

    void setCredentials(const CardDavHttp::Credentials &credentials) { m_credentials = credentials; }

    //! Starts a sync unless one is running; syncFinished() reports its end.
    void sync();
    bool isSyncing() const { return m_syncing; }

    //! Sends a new card; false when \a vcard holds none. cardAdded() follows its creation.
    [[nodiscard]] bool addCard(const QByteArray &vcard);
    //! Replaces the card \a href; false when it is not cached. cardChanged() follows.
    [[nodiscard]] bool changeCard(const QString &href, const QByteArray &vcard);
    //! Deletes the card \a href; false when it is not cached. cardRemoved() follows.
    [[nodiscard]] bool removeCard(const QString &href);

Q_SIGNALS:
    void cardAdded(const QString &href, const QByteArray &vcard);
    void cardChanged(const QString &href, const QByteArray &vcard);
    void cardRemoved(const QString &href);
    //! \a error is one line for users.
    void syncFinished(bool success, const QString &error);

private:
    void requestChanges();
    void requestEtags();
    void onListing(QNetworkReply *reply, bool isSyncReport);
    void fetchNext();
    void onCards(QNetworkReply *reply, const QSet<QString> &asked);
    void commit();
    void fail(const QString &error);
    void sendPut(const QString &href, const QByteArray &vcard, bool isNew);
    void onEditConflict(const QString &href, const QString &what);
    std::optional<QString> ownHref(const QString &href) const;
    QNetworkReply *send(const QByteArray &verb, const QUrl &url, int depth, const QByteArray &body);
    void storeCard(const QString &href, const QString &etag, const QByteArray &vcard);

    QString m_accountId;
    QUrl m_url;
    QPointer<QNetworkAccessManager> m_network;
    CardDavHttp::Credentials m_credentials;
    CardDavCache m_cache;

    // The sync under way.
    bool m_syncing = false;
    bool m_full = false;
    QString m_newToken;
    QStringList m_toFetch;
    qsizetype m_fetched = 0;
    QSet<QString> m_removed;
    QList<QPointer<QNetworkReply>> m_replies;
};
