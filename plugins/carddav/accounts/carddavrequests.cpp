// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavrequests_p.h"

#include "carddavaccounts.h"
#include "carddavlogging_p.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslCertificate>

namespace
{
// Sends CardDAV requests and follows each reply until its handler gets a CardDavAnswer. Both
// send() forms end in sendRequest(), which files a Pending under the reply in m_pending and
// connects the signals; readFrom() collects the body as it arrives, and onFinished() takes the
// entry out and calls the handler. Limits and the deadline share one path: they write the reason
// to the entry's failure and abort the reply, whose finished signal then delivers it. A reply no
// longer in m_pending is ignored.
QString inMiB(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'g', 3);
}

// No complete answer arrived: the transfer itself failed, whatever the status said.
bool transferFailed(const QNetworkReply *reply, int status)
{
    // Qt also reports HTTP errors here, but a 404 is a complete answer, so only the network range
    // below the proxy errors and the protocol range count. A host that closes the connection
    // during a 200 is a failed transfer; a 404 with ContentNotFoundError is not.
    const QNetworkReply::NetworkError error = reply->error();
    return status == 0 || (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)
        || (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure);
}
}

// The state of one request between its signals. It is shared so that it outlives its entry in
// m_pending while the handler runs.
struct CardDavRequests::Pending {
    Handler handler;
    qint64 received = 0;
    qint64 answerLimit = 0;
    QString failure;
    std::unique_ptr<CardDavMultiStatusReader> reader;
    CardDavAnswer answer;
};

CardDavRequests::CardDavRequests(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
}

CardDavRequests::~CardDavRequests()
{
    abortAll();
}

void CardDavRequests::abortAll()
{
    // Taken first: abort() finishes a reply at once, and its handler must not run.
    const QHash<QNetworkReply *, std::shared_ptr<Pending>> pending = std::exchange(m_pending, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        QNetworkReply *reply = it.key();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void CardDavRequests::send(const QByteArray &verb, const QUrl &url, int depth, const QByteArray &body, const Handler &handler)
{
    QNetworkRequest request = CardDavHttp::request(url, m_access, depth);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml; charset=utf-8"));
    sendRequest(verb, request, body, handler);
}

void CardDavRequests::send(const QByteArray &verb, const QUrl &url, const QByteArray &body, const QByteArray &contentType,
                           const Headers &headers, const Handler &handler)
{
    QNetworkRequest request = CardDavHttp::request(url, m_access);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    sendRequest(verb, request, body, handler);
}

void CardDavRequests::sendRequest(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                                  const Handler &handler)
{
    // The pointer clears itself once the network manager is destroyed. The handler then runs
    // inside send(), with a null reply and status 0.
    if (!m_network) {
        CardDavAnswer answer;
        answer.failure = QStringLiteral("the request to %1 was not sent: the process is ending").arg(request.url().toString());
        return handler(answer);
    }
    const Amicor::CardDavAccounts::Limits limits = Amicor::CardDavAccounts::limits();
    auto pending = std::make_shared<Pending>();
    pending->handler = handler;
    pending->answerLimit = limits.answerBytes;
    QNetworkReply *reply = m_network->sendCustomRequest(request, verb, body);
    // Every slot below looks its request up here, so the entry must exist before a signal can
    // arrive.
    m_pending.insert(reply, pending);

    connect(reply, &QIODevice::readyRead, this, [this, reply] { onData(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A declared size over the limit is refused before its first byte.
        const std::shared_ptr<Pending> pending = m_pending.value(reply);
        // Without a declared length this is 0 and passes; readFrom() then catches an answer that
        // grows too large.
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (pending && pending->failure.isEmpty() && declared > pending->answerLimit) {
            pending->failure = QStringLiteral("the answer of %1 (%2 MiB) is larger than the limit of %3 MiB")
                                   .arg(reply->url().toString(QUrl::RemoveUserInfo), inMiB(declared), inMiB(pending->answerLimit));
            pending->answer.tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::sslErrors, this, [this, reply](const QList<QSslError> &errors) {
        // Only the certificate the user confirmed passes, and only with errors about it.
        if (m_access.pinnedSha256.isEmpty())
            return;
        // The pin is compared with the raw SHA-256 digest, not its hex text. Returning without
        // ignoreSslErrors() lets the connection fail, as does a single error about another
        // certificate in the chain.
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        if (peer.isNull() || peer.digest(QCryptographicHash::Sha256) != m_access.pinnedSha256)
            return;
        for (const QSslError &error : errors) {
            if (!error.certificate().isNull() && error.certificate() != peer)
                return;
        }
        reply->ignoreSslErrors(errors);
    });
    // The transfer time-out only notices silence; this one ends a trickle too.
    const int deadlineMs = int(qMin<qint64>(qint64(limits.requestSeconds) * 1000, std::numeric_limits<int>::max()));
    // The milliseconds are computed in 64 bits and capped, since 3,000,000 s would make
    // 3,000,000,000 ms, beyond the largest int, 2,147,483,647. With the reply as context, the
    // timer ends with it.
    QTimer::singleShot(deadlineMs, reply, [this, reply, seconds = limits.requestSeconds] {
        const std::shared_ptr<Pending> pending = m_pending.value(reply);
        if (!pending || reply->isFinished())
            return;
        pending->failure = QStringLiteral("the server did not answer %1 in full within %2 s")
                               .arg(reply->url().toString(QUrl::RemoveUserInfo))
                               .arg(seconds);
        reply->abort();
    });
}

void CardDavRequests::onData(QNetworkReply *reply)
{
    // The local pointer keeps the entry alive: abort() within readFrom() can run onFinished(),
    // which removes it from m_pending, before returning here.
    if (const std::shared_ptr<Pending> pending = m_pending.value(reply))
        readFrom(reply, pending.get());
}

void CardDavRequests::readFrom(QNetworkReply *reply, Pending *pending)
{
    // The first reason stands; bytes left over after an abort are neither read nor counted.
    if (!pending->failure.isEmpty())
        return;
    const QByteArray data = reply->readAll();
    pending->received += data.size();
    // An answer of exactly the limit still passes.
    if (pending->received > pending->answerLimit) {
        pending->failure = QStringLiteral("the answer of %1 grew past the limit of %2 MiB and was cut off")
                               .arg(reply->url().toString(QUrl::RemoveUserInfo), inMiB(pending->answerLimit));
        pending->answer.tooLarge = true;
        pending->answer.body.clear();
        pending->reader.reset();
        // When called from onFinished() the reply has already ended, and the failure alone is
        // enough.
        if (!reply->isFinished())
            reply->abort();
        return;
    }
    // The status is known before the body, so the first piece already goes to the right place.
    if (CardDavHttp::status(reply) == 207) {
        if (!pending->reader)
            pending->reader = std::make_unique<CardDavMultiStatusReader>(Amicor::CardDavAccounts::limits().cardBytes);
        pending->reader->addData(data);
    } else {
        pending->answer.body += data;
    }
}

void CardDavRequests::onFinished(QNetworkReply *reply)
{
    // Taken out before the handler runs, so isIdle() no longer counts this request, and the
    // handler may send anew or call abortAll() without touching it.
    const std::shared_ptr<Pending> pending = m_pending.take(reply);
    reply->deleteLater();
    if (!pending)
        return;
    // Fetches bytes not read by an earlier readyRead; this must come before the failure is copied,
    // as it may set one.
    readFrom(reply, pending.get());
    CardDavAnswer &answer = pending->answer;
    answer.reply = reply;
    answer.status = CardDavHttp::status(reply);
    answer.failure = pending->failure;
    // A reason set by a limit or the deadline wins over the general cancellation error that
    // abort() leaves on the reply.
    if (answer.failure.isEmpty() && transferFailed(reply, answer.status))
        answer.failure = CardDavHttp::failure(reply);
    if (answer.failure.isEmpty() && answer.status == 207) {
        answer.multiStatus = pending->reader ? pending->reader->finish() : CardDavMultiStatus::parse({});
        pending->reader.reset();
    }
    pending->handler(answer);
}
