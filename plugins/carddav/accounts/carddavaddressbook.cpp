// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavaddressbook_p.h"

#include "carddavaccounts.h"
#include "carddavcardmerge_p.h"
#include "carddaveditjob.h"
#include "carddavlogging_p.h"

#include <vcardconverter.h>

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkReply>

using Amicor::CardDavEditJob;

namespace
{
// Keeps the cached cards of one address book in step with its server and carries out single edits.
// A sync asks for a listing, works out which cards to fetch and which to drop, fetches them batch
// by batch, and ends in commit() or fail(), which both emit syncFinished. The new sync token
// reaches the cache in commit() alone, so an interrupted sync is asked for again from the old one.
// Edits are conditional on the version last seen, have a request queue of their own and report
// through a callback; they share the cache and its signals with the sync.
const QByteArray vcardType = QByteArrayLiteral("text/vcard; charset=utf-8");

bool isGone(int status)
{
    return status == 404 || status == 410;
}

// The answers that mean "no sync report here" or "that token is no longer known"
// (RFC 6578, 3.2 and 3.8): only these are answered by comparing every ETag.
bool meansNoSyncReport(const CardDavAnswer &answer)
{
    // 501 is clear by itself. 400, 403 and 409 can have other causes, such as missing rights, so
    // they count only when the body names one of the two conditions.
    if (answer.status == 501)
        return true;
    if (answer.status != 400 && answer.status != 403 && answer.status != 409)
        return false;
    return answer.body.contains("valid-sync-token") || answer.body.contains("supported-report");
}

// Empty card data, or data that is no card, is a failure of that card: never cached.
bool looksLikeCard(const QByteArray &data)
{
    const QByteArray text = data.trimmed();
    // The two markers are 11 and 9 characters long, so at least 20 are needed for them not to
    // overlap. Only the ends are checked, not what is between them.
    return text.size() >= 20 && text.left(11).toUpper() == "BEGIN:VCARD" && text.right(9).toUpper() == "END:VCARD";
}

QString freshName()
{
    // Used as a file name and as a UID; hex digits and hyphens need no percent-encoding in a URL
    // path.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// \a vcard with its UID line replaced by one for \a uid (added when there is none).
QByteArray withUid(const QByteArray &vcard, const QString &uid)
{
    QString text = QString::fromUtf8(vcard);
    // Takes in folded continuation lines, which begin with a blank or tab: in "UID:abc\r\n
    // def\r\nFN:Ann" both of the first two lines are replaced, while the line break before FN
    // stays. Matching the first line alone would leave " def" to be read as part of the new UID.
    static const QRegularExpression line(QStringLiteral("^UID[:;][^\\r\\n]*(\\r?\\n[ \\t][^\\r\\n]*)*"),
                                         QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QString uidLine = QLatin1String("UID:") + uid;
    if (text.contains(line))
        text.replace(line, uidLine);
    else
        text.replace(QRegularExpression(QStringLiteral("^END:VCARD"), QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption),
                     uidLine + QLatin1String("\r\nEND:VCARD"));
    return text.toUtf8();
}
}

// Syncs and edits send through separate request objects over the same network manager, so
// abortAll() on a sync that fails or is dropped does not cancel a user's edit on its way.
CardDavAddressBook::CardDavAddressBook(const QString &accountId, const QUrl &url, QNetworkAccessManager *network,
                                       QObject *parent)
    : QObject(parent)
    , m_accountId(accountId)
    , m_url(url)
    , m_syncRequests(network)
    , m_editRequests(network)
    , m_cache(accountId, url.toString(QUrl::FullyEncoded))
{
    // Bounds the sync as a whole, across all its requests, so many requests that are each quick
    // enough still can't go on for ever.
    m_syncDeadline.setSingleShot(true);
    connect(&m_syncDeadline, &QTimer::timeout, this, [this] {
        m_syncRequests.abortAll();
        fail(QStringLiteral("the sync of %1 did not end within %2 s and was stopped")
                 .arg(m_url.toString(QUrl::RemoveUserInfo))
                 .arg(Amicor::CardDavAccounts::limits().syncSeconds));
    });
}

CardDavAddressBook::~CardDavAddressBook() = default;

void CardDavAddressBook::setAccess(const CardDavHttp::Access &access)
{
    m_syncRequests.setAccess(access);
    m_editRequests.setAccess(access);
}

void CardDavAddressBook::loadCache()
{
    m_cache.load();
}

QList<QPair<QString, QByteArray>> CardDavAddressBook::cachedCards() const
{
    // A file each: read on the pool, as the vCard folder's cards are, and kept in order.
    const QStringList hrefs = m_cache.etags().keys();
    // Blocks until every file is read, so the lambda may use the cache through "this". Results
    // come in the order of the hrefs, which lets the loop below pair them by index.
    const QList<QByteArray> texts = QtConcurrent::blockingMapped<QList<QByteArray>>(
        hrefs, [this](const QString &href) { return m_cache.card(href); });
    QList<QPair<QString, QByteArray>> cards;
    cards.reserve(hrefs.size());
    for (qsizetype i = 0; i < hrefs.size(); ++i) {
        // A card whose file gives no text is left out instead of being returned empty.
        if (!texts.at(i).isEmpty())
            cards.append({hrefs.at(i), texts.at(i)});
    }
    return cards;
}

QList<QPair<QString, QString>> CardDavAddressBook::cachedCardFiles(const QString &uriPrefix) const
{
    // A file's name is a hash of its href: made on the pool, as a start needs them all at once.
    return QtConcurrent::blockingMapped<QList<QPair<QString, QString>>>(
        m_cache.etags().keys(), [this, &uriPrefix](const QString &href) {
            return QPair<QString, QString>(uriPrefix + href, m_cache.cardPath(href));
        });
}

void CardDavAddressBook::dropCache()
{
    // Ends a running sync without syncFinished; with the flag cleared, a later sync() can start.
    m_syncRequests.abortAll();
    m_syncDeadline.stop();
    m_syncing = false;
    // Taken before the cache is emptied, as the signals below need the names. They are emitted
    // even when the files could not be removed.
    const QStringList hrefs = cachedHrefs();
    if (!m_cache.removeAll())
        qCWarning(lcCardDav) << "could not remove the cached cards of" << m_url.toString(QUrl::RemoveUserInfo);
    for (const QString &href : hrefs)
        Q_EMIT cardRemoved(href);
}

std::optional<QString> CardDavAddressBook::ownHref(const QString &href) const
{
    // Brings an href from an answer into the spelling that the cache and the batches use, by
    // hrefOf() as in onListing(), so that the two can be compared. Empty when it does not resolve
    // within this book.
    const std::optional<QUrl> url = CardDavHttp::resolveWithin(m_url, href, m_url);
    if (!url)
        return std::nullopt;
    return CardDavHttp::hrefOf(*url);
}

QUrl CardDavAddressBook::urlOf(const QString &href) const
{
    QUrl url = m_url;
    // The href is percent-encoded already and is taken as it is: "/dav/a%20b.vcf" stays so, where
    // decoded mode would turn it into "/dav/a%2520b.vcf".
    url.setPath(href, QUrl::StrictMode);
    return url;
}

bool CardDavAddressBook::saveCache()
{
    return m_cache.save();
}

void CardDavAddressBook::sync(bool unlisted)
{
    // One sync at a time: a call during a running one is dropped without a signal of its own, and
    // the running sync reports for both.
    if (m_syncing)
        return;
    if (!m_notBefore.hasExpired()) {
        // Whole seconds, rounded down but at least 1: 2500 ms give 2, and 400 ms give 1 instead of
        // 0, which elsewhere in this signal means that there is no wait.
        const qint64 wait = qMax<qint64>(1, m_notBefore.remainingTime() / 1000);
        return Q_EMIT syncFinished(false,
                                   QStringLiteral("the server asked to wait; %1 is synced again in %2 s")
                                       .arg(m_url.toString(QUrl::RemoveUserInfo))
                                       .arg(wait),
                                   wait);
    }
    // Clears what an earlier sync may have left, since fail() and dropCache() don't empty the
    // batches. The set of warned cards is kept on purpose of its use: it spans syncs.
    m_syncing = true;
    m_batches.clear();
    m_batchesSinceSave = 0;
    m_removed.clear();
    m_newToken.clear();
    // Multiplied in 64 bits and then capped, because the timer takes an int of milliseconds: 900 s
    // become 900000, while a very large limit would overflow.
    m_syncDeadline.start(int(qMin<qint64>(qint64(Amicor::CardDavAccounts::limits().syncSeconds) * 1000, std::numeric_limits<int>::max())));
    // A book missing from the server's listing is first asked for directly, so that its cards are
    // not dropped on the listing's word alone.
    if (unlisted)
        return requestPresence();
    requestChanges();
}

void CardDavAddressBook::requestPresence()
{
    m_syncRequests.send("PROPFIND", m_url, 0, CardDavHttp::addressBooksBody(),
                        [this](const CardDavAnswer &answer) { onPresence(answer); });
}

void CardDavAddressBook::onPresence(const CardDavAnswer &answer)
{
    const QString where = m_url.toString(QUrl::RemoveUserInfo);
    // An empty failure means that the server did answer; a broken connection must never pass for a
    // deleted book. 403 counts as gone only here, where the listing lacks the book too; in
    // onListing() it fails the sync and the cards stay.
    if (answer.failure.isEmpty() && (isGone(answer.status) || answer.status == 403))
        return gone(QStringLiteral("the address book %1 is no longer listed by the server and answers %2; it is removed with its cards")
                        .arg(where)
                        .arg(answer.status));
    if (failedAnswer(answer, QStringLiteral("the server's answer about %1 is no valid multi-status answer: %2")))
        return;
    for (const CardDavResponse &response : answer.multiStatus.responses) {
        const std::optional<QUrl> url = CardDavHttp::resolveWithin(m_url, response.href, m_url, true);
        // Skips entries for other resources, so that only the book's own entry decides.
        if (!url || CardDavHttp::collectionKey(*url) != CardDavHttp::collectionKey(m_url))
            continue;
        if (!response.isAddressBook)
            return gone(QStringLiteral("the address book %1 is no longer listed by the server and is no address book any more; "
                                       "it is removed with its cards")
                            .arg(where));
        // The listing lacks it, yet it answers as a book: a server may leave shared books out, and its cards are still true.
        qCDebug(lcCardDav) << "the address book" << m_url << "is missing from its home's listing but answers; it stays";
        return requestChanges();
    }
    // Proof neither that the book exists nor that it is gone, so the sync fails and the cards
    // stay.
    fail(QStringLiteral("the server's answer about %1 does not name it").arg(where));
}

void CardDavAddressBook::gone(const QString &error)
{
    // The cards are not removed here; that is up to the receiver of this signal. It must not
    // delete this object directly in its slot, as fail() still works on it afterwards.
    Q_EMIT collectionGone(error);
    fail(error);
}

void CardDavAddressBook::requestChanges()
{
    // From an empty token the report lists every card; from a stored one what changed since.
    m_full = m_cache.syncToken().isEmpty();
    // A token the server no longer knows comes back as an error answer, which onListing() turns
    // into requestEtags().
    m_syncRequests.send("REPORT", m_url, 1, CardDavHttp::syncCollectionBody(m_cache.syncToken()),
                        [this](const CardDavAnswer &answer) { onListing(answer, true); });
}

void CardDavAddressBook::requestEtags()
{
    // A PROPFIND lists the whole collection whatever token was stored, so cards missing from it
    // may be taken as deleted.
    m_full = true;
    m_syncRequests.send("PROPFIND", m_url, 1, CardDavHttp::etagsBody(),
                        [this](const CardDavAnswer &answer) { onListing(answer, false); });
}

// True means that the sync has been ended through fail() already, so the caller must just return.
// Checked in the order in which things can go wrong: no answer, a status other than 207, then a
// body that can't be read. The text in "invalid" takes the book's URL and the parser's error.
bool CardDavAddressBook::failedAnswer(const CardDavAnswer &answer, const QString &invalid)
{
    if (!answer.failure.isEmpty()) {
        fail(answer.failure);
        return true;
    }
    if (answer.status != 207) {
        const qint64 wait = CardDavHttp::retryAfterSeconds(answer.reply);
        QString error = CardDavHttp::failure(answer.reply);
        if (wait > 0)
            error += QStringLiteral("; it asks to wait %1 s").arg(wait);
        fail(error, wait);
        return true;
    }
    if (!answer.multiStatus.ok) {
        fail(invalid.arg(m_url.toString(QUrl::RemoveUserInfo), answer.multiStatus.error));
        return true;
    }
    return false;
}

void CardDavAddressBook::onListing(const CardDavAnswer &answer, bool isSyncReport)
{
    if (answer.failure.isEmpty() && isGone(answer.status))
        return gone(QStringLiteral("the address book %1 is gone from the server (%2); it is removed with its cards")
                        .arg(m_url.toString(QUrl::RemoveUserInfo))
                        .arg(answer.status));
    // The ETag listing arrives with isSyncReport false, so this fallback is taken at most once per
    // sync and can't loop.
    if (isSyncReport && answer.failure.isEmpty() && meansNoSyncReport(answer)) {
        qCDebug(lcCardDav) << "no sync report, or an expired token; comparing ETags" << m_url << answer.status;
        m_cache.setSyncToken(QString());
        return requestEtags();
    }
    if (failedAnswer(answer, QStringLiteral("the server's listing of %1 is no valid multi-status answer: %2")))
        return;

    // Held back until commit(). An ETag listing brings no token, so the sync after it tries a
    // report from an empty token again.
    m_newToken = isSyncReport ? answer.multiStatus.syncToken : QString();
    QSet<QString> listed;
    QStringList toFetch;
    int refused = 0;
    for (const CardDavResponse &response : answer.multiStatus.responses) {
        const std::optional<QUrl> resolved = CardDavHttp::resolveWithin(m_url, response.href, m_url, true);
        if (!resolved || resolved->path(QUrl::FullyDecoded).endsWith(QLatin1Char('/'))) {
            // The collection itself (or a subcollection) is listed by PROPFIND; anything else is out of bounds.
            if (!resolved || CardDavHttp::collectionKey(*resolved) != CardDavHttp::collectionKey(m_url))
                ++refused;
            continue;
        }
        const QString href = CardDavHttp::hrefOf(*resolved);
        // In a report of changes 404 means a deleted card. In a full listing it is enough to leave
        // the href out of "listed": the comparison with the cache below then finds it missing.
        if (response.status == 404) {
            if (!m_full)
                m_removed.insert(href);
            continue;
        }
        // A card listed twice is fetched once; its first entry counts.
        if (listed.contains(href))
            continue;
        listed.insert(href);
        // A card is skipped only if its ETag is known, equals the cached one, and no earlier fetch
        // is owed. Cached "a1" and listed "a1" means no fetch; listed "a2", or no ETag at all,
        // means a fetch.
        if (response.etag.isEmpty() || response.etag != m_cache.etag(href) || !m_cache.contains(href)
            || m_cache.refetch().contains(href))
            toFetch.append(href);
    }
    if (refused > 0)
        qCWarning(lcCardDav) << "ignored" << refused << "entries outside the address book" << m_url;
    if (m_full) {
        // A full listing names no deletions, so whatever is cached but not listed is taken as
        // deleted.
        for (auto it = m_cache.etags().cbegin(); it != m_cache.etags().cend(); ++it) {
            if (!listed.contains(it.key()))
                m_removed.insert(it.key());
        }
    } else {
        // A delta lists only what changed: cards whose last fetch failed are asked for again here.
        for (const QString &href : m_cache.refetch()) {
            if (!listed.contains(href) && !m_removed.contains(href))
                toFetch.append(href);
        }
    }
    // mid() cuts the last batch short, so two and a half times batchSize gives three batches. With
    // nothing to fetch there are none, and fetchNext() goes straight to commit().
    for (qsizetype at = 0; at < toFetch.size(); at += batchSize)
        m_batches.append(toFetch.mid(at, batchSize));
    fetchNext();
}

// One request at a time: each answer leads back here through onCards() until no batch is left. The
// batch goes along in the callback, which has to know what was asked for.
void CardDavAddressBook::fetchNext()
{
    if (m_batches.isEmpty())
        return commit();
    const QStringList batch = m_batches.takeFirst();
    m_syncRequests.send("REPORT", m_url, 1, CardDavHttp::multigetBody(batch),
                        [this, batch](const CardDavAnswer &answer) { onCards(answer, batch); });
}

void CardDavAddressBook::onCards(const CardDavAnswer &answer, const QStringList &asked)
{
    // Comes before failedAnswer(), which might end the whole sync over an answer that can be had
    // in smaller pieces.
    if (answer.tooLarge) {
        // Too much at once: asked again in halves, down to the one card that is too large alone.
        if (asked.size() > 1) {
            // Five cards become the first two and the last three. The rest is put in front first
            // and the first half before it, so the order is kept and the first half is asked for
            // next.
            const qsizetype half = asked.size() / 2;
            m_batches.prepend(asked.mid(half));
            m_batches.prepend(asked.first(half));
            return fetchNext();
        }
        // A made-up response with the too-large mark, so that takeCard() warns and skips as it
        // does for a card over the size limit.
        CardDavResponse alone;
        alone.addressDataTooLarge = true;
        alone.hasAddressData = true;
        takeCard(asked.constFirst(), alone);
        return fetchNext();
    }
    if (failedAnswer(answer, QStringLiteral("the server's cards of %1 are no valid multi-status answer: %2")))
        return;
    // Holds the hrefs still waiting for an answer. Each is taken out when first answered, so a
    // second entry for the same card is ignored too.
    QSet<QString> open(asked.cbegin(), asked.cend());
    for (const CardDavResponse &response : answer.multiStatus.responses) {
        const std::optional<QString> href = ownHref(response.href);
        // Only what was asked for is taken: a server can't slip in cards of its choice.
        if (!href || !open.remove(*href))
            continue;
        if (isGone(response.status)) {
            m_removed.insert(*href); // gone between the listing and the fetch
            continue;
        }
        takeCard(*href, response);
    }
    // Asked for and not answered: asked for again next time, not taken as removed.
    for (const QString &href : std::as_const(open))
        m_cache.setRefetch(href, true);
    // Saves midway only in a full listing, where there may be many batches. After an interruption
    // everything is listed again, but the cards saved here have matching ETags and are not fetched
    // twice.
    if (m_full && ++m_batchesSinceSave >= batchesPerSave) {
        // Saved under the old token: a sync killed later keeps what arrived so far.
        m_batchesSinceSave = 0;
        if (!saveCache())
            return fail(QStringLiteral("the cache of %1 could not be saved").arg(m_url.toString(QUrl::RemoveUserInfo)));
    }
    fetchNext();
}

void CardDavAddressBook::takeCard(const QString &href, const CardDavResponse &response)
{
    // The server has answered for this card, so commit() must not delete it.
    m_removed.remove(href);
    const QString where = m_url.resolved(QUrl(href)).toString(QUrl::RemoveUserInfo);
    if (response.addressDataTooLarge) {
        // Skipped, not asked again: the next change of the card on the server brings it back.
        if (!m_warnedCards.contains(href + response.etag)) {
            // The key joins href and ETag, so a version is warned about once however many syncs
            // meet it, and a new version is warned about again.
            m_warnedCards.insert(href + response.etag);
            qCWarning(lcCardDav).noquote() << QStringLiteral("skipping the card %1: it is larger than the limit of %2 MiB")
                                                  .arg(where)
                                                  .arg(Amicor::CardDavAccounts::limits().cardBytes / (1024 * 1024));
        }
        return;
    }
    if (!looksLikeCard(response.addressData)) {
        if (!m_warnedCards.contains(href + response.etag)) {
            m_warnedCards.insert(href + response.etag);
            qCWarning(lcCardDav).noquote()
                << QStringLiteral("the server sent no card for %1; it is asked for again at the next sync").arg(where);
        }
        m_cache.setRefetch(href, true);
        return;
    }
    // Cleared before storing, since storeCard() sets the mark again when the card can't be
    // written.
    m_cache.setRefetch(href, false);
    storeCard(href, response.etag, response.addressData);
}

void CardDavAddressBook::storeCard(const QString &href, const QString &etag, const QByteArray &vcard)
{
    // Asked before store(), after which the card would be known in any case and cardAdded would
    // never be emitted.
    const bool known = m_cache.contains(href);
    if (!m_cache.store(href, etag, vcard)) {
        m_cache.setRefetch(href, true); // warned; the card stays as it was, and the next sync tries again
        return;
    }
    if (known)
        Q_EMIT cardChanged(href, vcard);
    else
        Q_EMIT cardAdded(href, vcard);
}

void CardDavAddressBook::commit()
{
    // Deletions wait until all fetches are done, because takeCard() may still take a card off this
    // list.
    for (const QString &href : std::as_const(m_removed)) {
        if (m_cache.contains(href)) {
            m_cache.remove(href);
            Q_EMIT cardRemoved(href);
        }
    }
    // Only now is everything the token stands for dealt with. Set any earlier, an interrupted sync
    // would lose the changes it had not fetched, as the server would not list them again.
    m_cache.setSyncToken(m_newToken);
    // Cleared before syncFinished, so that a slot can start the next sync at once.
    m_syncing = false;
    m_syncDeadline.stop();
    if (!saveCache())
        return Q_EMIT syncFinished(false, QStringLiteral("the cache of %1 could not be saved").arg(m_url.toString()), 0);
    Q_EMIT syncFinished(true, QString(), 0);
}

void CardDavAddressBook::fail(const QString &error, qint64 retryAfterSeconds)
{
    // What arrived is kept, under the old token: the next sync asks again from there.
    m_syncing = false;
    m_syncDeadline.stop();
    m_syncRequests.abortAll();
    // Waits of more than a day are cut: 200000 s become 86400 s. Until then sync() turns calls
    // down without asking the server.
    if (retryAfterSeconds > 0)
        m_notBefore.setRemainingTime(qMin<qint64>(retryAfterSeconds, 24 * 3600) * 1000);
    QString line = error;
    if (!saveCache())
        line += QLatin1String("; the cache could not be saved");
    Q_EMIT syncFinished(false, line, retryAfterSeconds);
}

namespace
{
// The edit's error from a failed answer, and its line for users.
QPair<int, QString> editFailure(const CardDavAnswer &answer)
{
    // Without an answer there is no status to judge, so this comes first. 401 has a code of its
    // own, so that callers can tell a wrong password from a change the server won't take.
    if (!answer.failure.isEmpty())
        return {CardDavEditJob::ServerUnreachable, answer.failure};
    const QString why = CardDavHttp::failure(answer.reply);
    if (answer.status == 401)
        return {CardDavEditJob::CredentialsRefused, why};
    return {CardDavEditJob::Refused, QStringLiteral("the server refused the change: %1").arg(why)};
}
}

void CardDavAddressBook::put(const QString &href, const QByteArray &vcard, const QByteArray &condition,
                             const QByteArray &value, const std::function<void(const CardDavAnswer &)> &then)
{
    // The condition guards against overwriting unseen work: "If-None-Match: *" writes only where
    // nothing exists yet, and "If-Match" with an ETag only over that very version.
    m_editRequests.send("PUT", urlOf(href), vcard, vcardType, {{condition, value}}, then);
}

void CardDavAddressBook::stored(const QString &href, const CardDavAnswer &answer, const QByteArray &vcard)
{
    // Without an ETag the server changed the card on storing it (RFC 6352, 6.3.2.3):
    // kept with none, so that the next sync fetches the server's form.
    const bool hasEtag = answer.reply && answer.reply->hasRawHeader("ETag");
    storeCard(href, hasEtag ? QString::fromUtf8(answer.reply->rawHeader("ETag")) : QString(), vcard);
    if (!saveCache())
        qCWarning(lcCardDav) << "the card" << href << "was stored on the server; its cache entry waits for the next sync";
    // Does nothing while a sync is running. The empty ETag still does its work then: it makes
    // onListing() fetch the card when it is next listed.
    if (!hasEtag)
        sync();
}

void CardDavAddressBook::addCard(const QByteArray &vcard, const EditDone &done)
{
    const VxContacts::VCardConverter converter;
    VxContacts::Addressee entry = converter.parseVCard(vcard);
    if (entry.isEmpty())
        return done(CardDavEditJob::InvalidCard, QStringLiteral("the text holds no card"), {}, {});
    // Serves as the file name and, for a card that has none, as the UID.
    const QString name = freshName();
    QByteArray data = vcard;
    // A CardDAV server requires a UID (RFC 6352, 5.1).
    if (entry.uid().isEmpty()) {
        entry.setUid(name);
        // Only a card without a UID is written anew, as vCard 3.0; any other is sent byte for byte
        // as it was given.
        data = converter.createVCard(entry, VxContacts::VCardConverter::VCard30);
    }
    // Encoded, as hrefs are throughout. The slash is added if missing, since "/dav/ann" would
    // otherwise give "/dav/ann" + name + ".vcf", next to the book instead of in it.
    QString path = m_url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QString href = path + name + QLatin1String(".vcf");
    // With this condition a card that already has the name is refused by the server, not replaced.
    put(href, data, "If-None-Match", "*", [this, href, data, done](const CardDavAnswer &answer) {
        if (!answer.isSuccess()) {
            const auto failure = editFailure(answer);
            return done(failure.first, failure.second, {}, {});
        }
        // Cache and signals come before done(), so the caller can look up the href it is given.
        stored(href, answer, data);
        done(0, QString(), href, {});
    });
}

void CardDavAddressBook::changeCard(const QString &href, const QByteArray &vcard, const EditDone &done)
{
    if (!m_cache.contains(href))
        return done(CardDavEditJob::NoSuchCard, QStringLiteral("no such card in %1").arg(m_url.toString()), href, {});
    if (!looksLikeCard(vcard))
        return done(CardDavEditJob::InvalidCard, QStringLiteral("the text holds no card"), href, {});
    // The version the edit started from, which the merge needs to tell the user's changes from the
    // server's. Read now, because a sync may replace it in the cache before the answer arrives.
    const QByteArray base = m_cache.card(href);
    const QString etag = m_cache.etag(href);
    // Without a known ETag "*" is the best condition left: it accepts any version, but not a card
    // that has been deleted.
    put(href, vcard, "If-Match", etag.isEmpty() ? QByteArray("*") : etag.toUtf8(),
        [this, href, base, vcard, done](const CardDavAnswer &answer) {
            // 412 means that the card is no longer the version named in If-Match: changed or
            // deleted, which resolveConflict() finds out.
            if (answer.failure.isEmpty() && answer.status == 412)
                return resolveConflict(href, base, vcard, done);
            if (!answer.isSuccess()) {
                const auto failure = editFailure(answer);
                return done(failure.first, failure.second, href, {});
            }
            stored(href, answer, vcard);
            done(0, QString(), href, {});
        });
}

// Fetches the server's present version and tries once to join it with the edit. If they can't be
// joined, or the second write fails as well, the edit is kept as a separate card, so there is no
// endless round of retries.
void CardDavAddressBook::resolveConflict(const QString &href, const QByteArray &base, const QByteArray &vcard,
                                         const EditDone &done)
{
    m_editRequests.send("GET", urlOf(href), {}, {}, {}, [this, href, base, vcard, done](const CardDavAnswer &answer) {
        if (answer.failure.isEmpty() && isGone(answer.status)) {
            // Deleted on the server, edited here: the edit is what the user wants now.
            return put(href, vcard, "If-None-Match", "*", [this, href, vcard, done](const CardDavAnswer &answer) {
                if (!answer.isSuccess())
                    return keepAsCopy(href, vcard, done);
                stored(href, answer, vcard);
                done(CardDavEditJob::Conflict,
                     QStringLiteral("the card was deleted on the server meanwhile; your version was stored again"), href, {});
            });
        }
        if (!answer.isSuccess() || !looksLikeCard(answer.body)) {
            const auto failure = editFailure(answer);
            return done(failure.first, failure.second, href, {});
        }
        const QByteArray server = answer.body;
        const QByteArray serverEtag = answer.reply->rawHeader("ETag");
        // Cached before the merge, so that the server's version is in place whatever becomes of
        // the user's.
        storeCard(href, QString::fromUtf8(serverEtag), server);
        // A three-way merge of the common starting point, the user's version and the server's; it
        // gives nothing when the two can't be joined.
        const std::optional<QByteArray> joined = CardDavCardMerge::merge(base, vcard, server);
        if (!joined)
            return keepAsCopy(href, vcard, done);
        // Tied to the version just fetched, so a further change in between makes this fail instead
        // of being overwritten.
        put(href, *joined, "If-Match", serverEtag.isEmpty() ? QByteArray("*") : serverEtag,
            [this, href, joined, vcard, done](const CardDavAnswer &answer) {
                if (!answer.isSuccess())
                    return keepAsCopy(href, vcard, done);
                stored(href, answer, *joined);
                qCInfo(lcCardDav) << "the card" << href << "was changed on the server too; both changes were joined";
                // A joined change counts as plain success; only the log tells of it.
                done(0, QString(), href, {});
            });
    });
}

void CardDavAddressBook::keepAsCopy(const QString &href, const QByteArray &vcard, const EditDone &done)
{
    // A card of its own, with a UID of its own, so that the user sees both and chooses.
    const QString name = freshName();
    // The original's UID can't be used again, as UIDs are unique within an address book (RFC
    // 6352).
    const QByteArray copy = withUid(vcard, name);
    // Keeps everything up to the last slash, so a copy of "/dav/ann/x.vcf" also goes into
    // "/dav/ann/".
    const QString copyHref = href.left(href.lastIndexOf(QLatin1Char('/')) + 1) + name + QLatin1String(".vcf");
    put(copyHref, copy, "If-None-Match", "*", [this, href, copyHref, copy, done](const CardDavAnswer &answer) {
        if (!answer.isSuccess()) {
            const auto failure = editFailure(answer);
            return done(CardDavEditJob::Conflict,
                        QStringLiteral("the card was changed on the server, and your version could not be kept as a copy: %1")
                            .arg(failure.second),
                        href, {});
        }
        stored(copyHref, answer, copy);
        // Reported as a conflict although the copy was stored, since the card itself does not hold
        // the user's changes. The last argument says where the copy is.
        done(CardDavEditJob::Conflict,
             QStringLiteral("the card was changed on the server too; its version is shown, and yours was kept as a copy"),
             href, copyHref);
    });
}

void CardDavAddressBook::removeCard(const QString &href, const EditDone &done)
{
    if (!m_cache.contains(href))
        return done(CardDavEditJob::NoSuchCard, QStringLiteral("no such card in %1").arg(m_url.toString()), href, {});
    const QString etag = m_cache.etag(href);
    // Deletes only the version the cache holds; without a known ETag any version is accepted.
    m_editRequests.send("DELETE", urlOf(href), {}, {}, {{"If-Match", etag.isEmpty() ? QByteArray("*") : etag.toUtf8()}},
                        [this, href, done](const CardDavAnswer &answer) {
                            if (answer.failure.isEmpty() && answer.status == 412) {
                                // Changed on the server since it was shown: not deleted unseen; the new version comes.
                                sync();
                                return done(CardDavEditJob::Conflict,
                                            QStringLiteral("not deleted: the card was changed on the server; its new version is shown"),
                                            href, {});
                            }
                            // Gone already is what was asked for.
                            if (!answer.isSuccess() && !(answer.failure.isEmpty() && isGone(answer.status))) {
                                const auto failure = editFailure(answer);
                                return done(failure.first, failure.second, href, {});
                            }
                            // Asked again, as a sync may have removed the card while the request
                            // was under way; cardRemoved is then not emitted a second time.
                            if (m_cache.contains(href)) {
                                m_cache.remove(href);
                                if (!saveCache())
                                    qCWarning(lcCardDav) << "the card" << href << "was deleted; its cache entry waits for the next sync";
                                Q_EMIT cardRemoved(href);
                            }
                            // Also reached when the card was gone already, and only after the
                            // cache and its listeners are up to date.
                            done(0, QString(), href, {});
                        });
}

#include "moc_carddavaddressbook_p.cpp"
