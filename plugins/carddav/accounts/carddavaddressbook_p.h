// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"
#include "carddavcache_p.h"
#include "carddavrequests_p.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <functional>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
QT_END_NAMESPACE

/*!
    One address book on a CardDAV server and its local cache: syncs it and sends the
    edits of its cards.

    A sync lists what changed with sync-collection (RFC 6578) from the stored token, or
    with a PROPFIND of every ETag when the server has no sync report or the token
    expired, then fetches the new and changed cards with addressbook-multiget in
    batches. Fetched cards are cached and announced as they arrive, and the index of a
    full sync is saved every few batches; removals and the new token are applied only once everything
    arrived, so a sync that fails half way loses nothing and the next one, from the old
    token, catches up. A card whose data is empty or no card is asked for again by the
    next sync; one over the card limit is skipped with one warning.

    Any other failed answer keeps the token and fails the sync; a server's Retry-After
    is kept, and no sync asks before it has passed. A collection the server answers 404
    or 410 for is gone: collectionGone() tells the engine. A book missing from the
    listing of its home is first asked whether it is still an address book: while it
    answers as one it stays (the book's own answer wins over the listing); answering
    403, 404, 410, or as no address book, it is gone.

    Edits carry the card's stored ETag (If-Match), new cards If-None-Match: *, so that
    nothing the server has is overwritten unseen. When the server's card changed too
    (412), the user's edit is never lost: the two are joined when they changed different
    properties, else the user's version is stored as a copy beside the server's; a card
    deleted on the server is stored again with the user's edit.

    Every href a server sends is resolved against the address book and dropped unless it
    lies below it on the same host; hrefs are compared in one percent-encoding.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavAddressBook : public QObject
{
    Q_OBJECT
public:
    //! Cards fetched per addressbook-multiget request.
    static constexpr int batchSize = 100;
    //! The index of a long full sync (the first, or one by ETags) is saved after this many batches.
    static constexpr int batchesPerSave = 5;

    /*!
        The end of an edit: \a error is 0 or a CardDavEditJob::Error, \a text one line for
        users, \a href the card's (for a new card, where it was stored), \a copyHref where
        the user's version was kept apart after a conflict.
    */
    using EditDone = std::function<void(int error, const QString &text, const QString &href, const QString &copyHref)>;

    CardDavAddressBook(const QString &accountId, const QUrl &url, QNetworkAccessManager *network, QObject *parent = nullptr);
    ~CardDavAddressBook() override;

    QUrl url() const { return m_url; }

    //! Reads the cache index; the cached cards are then in cachedCards().
    void loadCache();
    //! href to card text of every cached card.
    QList<QPair<QString, QByteArray>> cachedCards() const;
    //! The hrefs of the cached cards, without reading them.
    QStringList cachedHrefs() const { return m_cache.etags().keys(); }
    bool hasCard(const QString &href) const { return m_cache.contains(href); }
    //! The card \a href as cached, byte for byte; empty when it is not.
    QByteArray cachedCard(const QString &href) const { return m_cache.card(href); }
    //! \a uriPrefix + href to the file of every cached card, without reading them.
    QList<QPair<QString, QString>> cachedCardFiles(const QString &uriPrefix) const;
    //! Removes the cache with every card, announcing each as removed.
    void dropCache();

    void setAccess(const CardDavHttp::Access &access);

    /*!
        Starts a sync unless one is running; syncFinished() reports its end. With
        \a unlisted (the book is missing from its home's listing) the book is first asked
        whether it is still an address book.
    */
    void sync(bool unlisted = false);
    bool isSyncing() const { return m_syncing; }

    //! Sends a new card; \a done follows (cardAdded() too, once stored).
    void addCard(const QByteArray &vcard, const EditDone &done);
    //! Replaces the card \a href; \a done follows.
    void changeCard(const QString &href, const QByteArray &vcard, const EditDone &done);
    //! Deletes the card \a href; \a done follows.
    void removeCard(const QString &href, const EditDone &done);

Q_SIGNALS:
    void cardAdded(const QString &href, const QByteArray &vcard);
    void cardChanged(const QString &href, const QByteArray &vcard);
    void cardRemoved(const QString &href);
    //! \a error is one line for users; \a retryAfterSeconds what the server asked to wait, 0 for nothing.
    void syncFinished(bool success, const QString &error, qint64 retryAfterSeconds);
    //! The server says the collection is gone (404, 410), or it is unlisted and no address book any more.
    void collectionGone(const QString &error);

private:
    void requestPresence();
    void onPresence(const CardDavAnswer &answer);
    void gone(const QString &error);
    void requestChanges();
    void requestEtags();
    void onListing(const CardDavAnswer &answer, bool isSyncReport);
    void fetchNext();
    void onCards(const CardDavAnswer &answer, const QStringList &asked);
    void takeCard(const QString &href, const CardDavResponse &response);
    void commit();
    void fail(const QString &error, qint64 retryAfterSeconds = 0);
    //! Fails the sync unless \a answer is a valid multi-status; \a invalid words an invalid one (%1 the book, %2 why).
    [[nodiscard]] bool failedAnswer(const CardDavAnswer &answer, const QString &invalid);
    void put(const QString &href, const QByteArray &vcard, const QByteArray &condition, const QByteArray &value,
             const std::function<void(const CardDavAnswer &)> &then);
    void resolveConflict(const QString &href, const QByteArray &base, const QByteArray &vcard, const EditDone &done);
    void keepAsCopy(const QString &href, const QByteArray &vcard, const EditDone &done);
    void stored(const QString &href, const CardDavAnswer &answer, const QByteArray &vcard);
    std::optional<QString> ownHref(const QString &href) const;
    QUrl urlOf(const QString &href) const;
    void storeCard(const QString &href, const QString &etag, const QByteArray &vcard);
    [[nodiscard]] bool saveCache();

    QString m_accountId;
    QUrl m_url;
    CardDavRequests m_syncRequests;
    CardDavRequests m_editRequests;
    CardDavCache m_cache;

    // The sync under way.
    bool m_syncing = false;
    bool m_full = false;
    QString m_newToken;
    QList<QStringList> m_batches;
    int m_batchesSinceSave = 0;
    QSet<QString> m_removed;
    QTimer m_syncDeadline;
    //! No sync asks the server before this, as its Retry-After said.
    QDeadlineTimer m_notBefore;
    //! Cards too large or with no usable data, with their ETag, warned about: one warning each.
    QSet<QString> m_warnedCards;
};
