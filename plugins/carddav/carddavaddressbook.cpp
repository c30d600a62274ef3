// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavaddressbook_p.h"

#include "carddavlogging_p.h"
#include "carddavmultistatus_p.h"

#include <vcardconverter.h>

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace
{
// Drives the sync and the edits of one address book as a chain of network replies. sync() asks for
// the changes, onListing() sorts them into cards to fetch and cards to remove, fetchNext() and
// onCards() take turns until the list is used up, and commit() or fail() ends the run with
// syncFinished(). The state of the chain lives in members, so m_syncing admits one run at a time.
// Edits go out beside it, touch the cache only once their own reply has come, and start a sync
// after a conflict.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}
}

CardDavAddressBook::CardDavAddressBook(const QString &accountId, const QUrl &url, QNetworkAccessManager *network,
                                       QObject *parent)
    : QObject(parent)
    , m_accountId(accountId)
    , m_url(url)
    , m_network(network)
    , m_cache(accountId, url.toString(QUrl::FullyEncoded))
{
}

CardDavAddressBook::~CardDavAddressBook()
{
    // Replies outlive no address book: their handlers would reach a deleted object.
    for (const QPointer<QNetworkReply> &reply : std::as_const(m_replies)) {
        // Null when the reply has already been deleted through its own deleteLater().
        if (reply) {
            // Disconnected first: abort() emits finished() at once, which would run a handler on
            // an object being destroyed.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
}

void CardDavAddressBook::loadCache()
{
    m_cache.load();
}

QList<QPair<QString, QByteArray>> CardDavAddressBook::cachedCards() const
{
    // A file each: read on the pool, as the vCard folder's cards are, and kept in order.
    const QStringList hrefs = m_cache.etags().keys();
    // Results come back at the index of their href, whichever thread read them, so the two lists
    // can be walked together below. The call blocks until the last card is read, which keeps this
    // thread from changing m_cache meanwhile.
    const QList<QByteArray> texts = QtConcurrent::blockingMapped<QList<QByteArray>>(
        hrefs, [this](const QString &href) { return m_cache.card(href); });
    QList<QPair<QString, QByteArray>> cards;
    cards.reserve(hrefs.size());
    for (qsizetype i = 0; i < hrefs.size(); ++i) {
        if (!texts.at(i).isEmpty())
            cards.append({hrefs.at(i), texts.at(i)});
    }
    return cards;
}

QNetworkReply *CardDavAddressBook::send(const QByteArray &verb, const QUrl &url, int depth, const QByteArray &body)
{
    QNetworkReply *reply = CardDavHttp::send(m_network, verb, CardDavHttp::request(url, m_credentials, depth), body);
    // Deleted replies have turned null; dropping them here keeps the list from growing with each
    // request.
    m_replies.removeAll(nullptr);
    m_replies.append(reply);
    return reply;
}

// Brings an href from the server into the form that keys the cache and the sets of hrefs, so that
// the same card compares equal however the server wrote it. Empty when it lies outside the address
// book.
std::optional<QString> CardDavAddressBook::ownHref(const QString &href) const
{
    const std::optional<QUrl> url = CardDavHttp::resolveWithin(m_url, href, m_url);
    if (!url)
        return std::nullopt;
    return CardDavHttp::hrefOf(*url);
}

void CardDavAddressBook::sync()
{
    // A call during a run is dropped, not queued: the state below belongs to that run, which still
    // reports its own end.
    if (m_syncing || !m_network)
        return;
    m_syncing = true;
    m_toFetch.clear();
    m_fetched = 0;
    m_removed.clear();
    m_newToken.clear();
    requestChanges();
}

void CardDavAddressBook::requestChanges()
{
    // From an empty token the report lists every card; from a stored one what changed since.
    m_full = m_cache.syncToken().isEmpty();
    QNetworkReply *reply = send("REPORT", m_url, 1, CardDavHttp::syncCollectionBody(m_cache.syncToken()));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onListing(reply, true); });
}

void CardDavAddressBook::requestEtags()
{
    // This listing names every card, so onListing() may take a cached card that is absent from it
    // as removed.
    m_full = true;
    QNetworkReply *reply = send("PROPFIND", m_url, 1, CardDavHttp::etagsBody());
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onListing(reply, false); });
}

void CardDavAddressBook::onListing(QNetworkReply *reply, bool isSyncReport)
{
    reply->deleteLater();
    const int status = CardDavHttp::status(reply);
    // These end the sync at once; asking for the ETags instead would not get past a refused login.
    if (status == 401 || status == 0 || reply->error() == QNetworkReply::AuthenticationRequiredError)
        return fail(CardDavHttp::failure(reply));
    if (status != 207) {
        // A server without the report, or a token it no longer knows (403 with
        // valid-sync-token, RFC 6578): compare every ETag instead.
        if (isSyncReport && status >= 400 && status <= 599 && status != 404) {
            qCDebug(lcCardDav) << "sync report refused; comparing ETags" << m_url << status;
            // With the token gone, a later sync asks for everything rather than sending the
            // refused one again. The PROPFIND's answer comes back with isSyncReport false, so this
            // fallback can't repeat itself.
            m_cache.setSyncToken(QString());
            return requestEtags();
        }
        return fail(CardDavHttp::failure(reply));
    }
    const CardDavMultiStatus answer = CardDavMultiStatus::parse(reply->readAll());
    if (!answer.ok)
        return fail(QStringLiteral("the server's listing of %1 is no valid multi-status answer: %2")
                        .arg(m_url.toString(QUrl::RemoveUserInfo), answer.error));

    // A PROPFIND brings no token, so commit() then stores an empty one and the next sync tries the
    // report again, from the start.
    m_newToken = isSyncReport ? answer.syncToken : QString();
    QSet<QString> listed;
    int refused = 0;
    for (const CardDavResponse &response : answer.responses) {
        const std::optional<QUrl> resolved = CardDavHttp::resolveWithin(m_url, response.href, m_url, true);
        if (!resolved || resolved->path(QUrl::FullyDecoded).endsWith(QLatin1Char('/'))) {
            // The collection itself (or a subcollection) is listed by PROPFIND; anything else is out of bounds.
            if (!resolved || !(resolved->adjusted(QUrl::StripTrailingSlash) == m_url.adjusted(QUrl::StripTrailingSlash)))
                ++refused;
            continue;
        }
        const QString href = CardDavHttp::hrefOf(*resolved);
        // In a report from a token, 404 marks a card removed since. In a full listing it needs no
        // note: the href stays out of listed and is caught by the comparison below.
        if (response.status == 404) {
            if (!m_full)
                m_removed.insert(href);
            continue;
        }
        listed.insert(href);
        // Say the cache holds a with ETag 1 and b with 2, and the server lists a with 1, b with 3
        // and c with 1: b and c are fetched, a is not. A card listed without an ETag can't be
        // compared and is fetched each time.
        if (response.etag.isEmpty() || response.etag != m_cache.etag(href) || !m_cache.contains(href))
            m_toFetch.append(href);
    }
    if (refused > 0)
        qCWarning(lcCardDav) << "ignored" << refused << "entries outside the address book" << m_url;
    // Only a full listing proves anything by leaving a card out. A report from a token names just
    // the changes, so there this step would delete every unchanged card.
    if (m_full) {
        for (auto it = m_cache.etags().cbegin(); it != m_cache.etags().cend(); ++it) {
            if (!listed.contains(it.key()))
                m_removed.insert(it.key());
        }
    }
    fetchNext();
}

void CardDavAddressBook::fetchNext()
{
    // Also the way out when the listing brought nothing to fetch: removals and the token still
    // have to be applied.
    if (m_fetched >= m_toFetch.size())
        return commit();
    const QStringList batch = m_toFetch.mid(m_fetched, batchSize);
    // Moved on before the answer comes, as onCards() calls back here for the next batch. With 250
    // cards and a batch size of 100 it goes to 100, 200 and 250, and the fourth call commits.
    m_fetched += batch.size();
    const QSet<QString> asked(batch.cbegin(), batch.cend());
    QNetworkReply *reply = send("REPORT", m_url, 1, CardDavHttp::multigetBody(batch));
    connect(reply, &QNetworkReply::finished, this, [this, reply, asked] { onCards(reply, asked); });
}

void CardDavAddressBook::onCards(QNetworkReply *reply, const QSet<QString> &asked)
{
    reply->deleteLater();
    const int status = CardDavHttp::status(reply);
    if (status != 207)
        return fail(CardDavHttp::failure(reply));
    const CardDavMultiStatus answer = CardDavMultiStatus::parse(reply->readAll());
    if (!answer.ok)
        return fail(QStringLiteral("the server's cards of %1 are no valid multi-status answer: %2")
                        .arg(m_url.toString(QUrl::RemoveUserInfo), answer.error));
    for (const CardDavResponse &response : answer.responses) {
        const std::optional<QString> href = ownHref(response.href);
        // Only what was asked for is taken: a server can't slip in cards of its choice.
        if (!href || !asked.contains(*href))
            continue;
        if (response.status == 404 || !response.hasAddressData) {
            m_removed.insert(*href); // gone between the listing and the fetch
            continue;
        }
        // Takes back an earlier note that the card was gone; commit() would otherwise delete what
        // is stored here.
        m_removed.remove(*href);
        storeCard(*href, response.etag, response.addressData);
    }
    fetchNext();
}

void CardDavAddressBook::storeCard(const QString &href, const QString &etag, const QByteArray &vcard)
{
    // Asked before store(), since afterwards a new card can't be told from a changed one.
    const bool known = m_cache.contains(href);
    if (!m_cache.store(href, etag, vcard))
        return; // warned; the card stays as it was, and the next sync tries again
    if (known)
        Q_EMIT cardChanged(href, vcard);
    else
        Q_EMIT cardAdded(href, vcard);
}

void CardDavAddressBook::commit()
{
    for (const QString &href : std::as_const(m_removed)) {
        // A removeCard() answered during the sync may have dropped the card already; the check
        // keeps cardRemoved() from going out twice.
        if (m_cache.contains(href)) {
            m_cache.remove(href);
            Q_EMIT cardRemoved(href);
        }
    }
    m_cache.setSyncToken(m_newToken);
    // Cleared before syncFinished(), so that a listener may start the next sync from its slot.
    m_syncing = false;
    if (!m_cache.save())
        return Q_EMIT syncFinished(false, QStringLiteral("the cache of %1 could not be saved").arg(m_url.toString()));
    Q_EMIT syncFinished(true, QString());
}

void CardDavAddressBook::fail(const QString &error)
{
    // What arrived is kept, under the old token: the next sync asks again from there.
    m_syncing = false;
    (void)m_cache.save();
    Q_EMIT syncFinished(false, error);
}

// True means only that the request was sent. The cache and cardAdded() wait for the server's
// answer, and a refusal goes to the log, not to the caller.
bool CardDavAddressBook::addCard(const QByteArray &vcard)
{
    const VxContacts::VCardConverter converter;
    VxContacts::Addressee entry = converter.parseVCard(vcard);
    if (entry.isEmpty() || !m_network)
        return false;
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QByteArray data = vcard;
    // A CardDAV server requires a UID (RFC 6352, 5.1).
    if (entry.uid().isEmpty()) {
        entry.setUid(name);
        // Only a card without a UID is written anew; any other is sent byte for byte as it was
        // given.
        data = converter.createVCard(entry, VxContacts::VCardConverter::VCard30);
    }
    // The new card goes directly below the collection, with or without a slash at its end: both
    // /books/me and /books/me/ give /books/me/ + name + .vcf.
    QUrl url = m_url;
    url.setPath(m_url.path() + (m_url.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name
                + QLatin1String(".vcf"));
    sendPut(CardDavHttp::hrefOf(url), data, true);
    return true;
}

bool CardDavAddressBook::changeCard(const QString &href, const QByteArray &vcard)
{
    // The PUT is made conditional with the stored ETag, which an uncached card doesn't have.
    if (!m_cache.contains(href) || vcard.isEmpty() || !m_network)
        return false;
    sendPut(href, vcard, false);
    return true;
}

void CardDavAddressBook::sendPut(const QString &href, const QByteArray &vcard, bool isNew)
{
    QUrl url = m_url;
    url.setPath(href);
    QNetworkRequest request = CardDavHttp::request(url, m_credentials);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/vcard; charset=utf-8"));
    if (isNew)
        request.setRawHeader("If-None-Match", "*");
    else
        request.setRawHeader("If-Match", m_cache.etag(href).toUtf8());
    QNetworkReply *reply = m_network->put(request, vcard);
    m_replies.removeAll(nullptr);
    m_replies.append(reply);
    // The card and its href are captured by value, as the caller's are gone by the time the answer
    // comes.
    connect(reply, &QNetworkReply::finished, this, [this, reply, href, vcard, isNew] {
        reply->deleteLater();
        const int status = CardDavHttp::status(reply);
        if (status == 412)
            return onEditConflict(href, isNew ? QStringLiteral("a card already exists at") : QStringLiteral("the card was changed on the server:"));
        if (!isSuccess(status)) {
            qCWarning(lcCardDav).noquote() << "could not store the card:" << CardDavHttp::failure(reply);
            return;
        }
        // Without an ETag the server changed the card on storing it (RFC 6352, 6.3.2.3):
        // kept with none, so that the next sync fetches the server's form.
        storeCard(href, QString::fromUtf8(reply->rawHeader("ETag")), vcard);
        (void)m_cache.save();
        if (!reply->hasRawHeader("ETag"))
            sync();
    });
}

bool CardDavAddressBook::removeCard(const QString &href)
{
    if (!m_cache.contains(href) || !m_network)
        return false;
    QUrl url = m_url;
    url.setPath(href);
    QNetworkRequest request = CardDavHttp::request(url, m_credentials);
    // Ties the deletion to the version last seen here: a card changed on the server since then
    // answers 412 and stays.
    request.setRawHeader("If-Match", m_cache.etag(href).toUtf8());
    QNetworkReply *reply = m_network->deleteResource(request);
    m_replies.removeAll(nullptr);
    m_replies.append(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, href] {
        reply->deleteLater();
        const int status = CardDavHttp::status(reply);
        if (status == 412)
            return onEditConflict(href, QStringLiteral("not deleted: the card was changed on the server:"));
        // Gone already is what was asked for.
        if (!isSuccess(status) && status != 404) {
            qCWarning(lcCardDav).noquote() << "could not delete the card:" << CardDavHttp::failure(reply);
            return;
        }
        // A sync that ended while the request was under way may have removed the card and
        // announced it already.
        if (m_cache.contains(href)) {
            m_cache.remove(href);
            (void)m_cache.save();
            Q_EMIT cardRemoved(href);
        }
    });
    return true;
}

// The common end of a refused PUT or DELETE. Neither has touched the cache by then, so there is
// nothing to undo, and the sync brings in the server's card like any other change.
void CardDavAddressBook::onEditConflict(const QString &href, const QString &what)
{
    const QString error = QStringLiteral("%1 %2; the server's version is kept").arg(what, href);
    qCWarning(lcCardDav).noquote() << "conflict:" << error;
    sync();
}

#include "moc_carddavaddressbook_p.cpp"
