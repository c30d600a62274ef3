// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"
#include "carddavhttp_p.h"
#include "carddavmultistatus_p.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
class QNetworkReply;
QT_END_NAMESPACE

//! The end of one request, as its handler sees it.
struct CardDavAnswer {
    //! The finished reply, for its headers and URL; valid while the handler runs.
    QNetworkReply *reply = nullptr;
    //! The HTTP status; 0 when no answer arrived.
    int status = 0;
    //! One line for users when no complete answer arrived (unreachable, too large, too slow); else empty.
    QString failure;
    //! The answer was cut off at the answer limit; failure says so.
    bool tooLarge = false;
    //! The body of an answer that is no multi-status.
    QByteArray body;
    //! The answer of a 207, read while it arrived.
    CardDavMultiStatus multiStatus;

    //! A complete answer with a 2xx status.
    bool isSuccess() const { return failure.isEmpty() && status >= 200 && status <= 299; }
};

/*!
    The requests of one address book or one discovery in flight: every CardDAV request
    is sent and followed here, so that each gets the same rules. An answer is read while
    it arrives, a multi-status one into the stream reader, and cut off when it grows past
    the answer limit; a request that has no complete answer by its deadline is aborted,
    however steadily the server trickles; a server certificate is accepted when it
    verifies, or when it is the one the user pinned. The handler runs exactly once per
    request, unless abortAll() or the destructor comes first: then none runs.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavRequests : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const CardDavAnswer &answer)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit CardDavRequests(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~CardDavRequests() override;

    void setAccess(const CardDavHttp::Access &access) { m_access = access; }
    const CardDavHttp::Access &access() const { return m_access; }

    //! Sends \a verb to \a url with an XML \a body (none when empty); a negative \a depth sends no Depth header.
    void send(const QByteArray &verb, const QUrl &url, int depth, const QByteArray &body, const Handler &handler);
    //! Sends \a verb with \a body of \a contentType and extra \a headers.
    void send(const QByteArray &verb, const QUrl &url, const QByteArray &body, const QByteArray &contentType,
              const Headers &headers, const Handler &handler);

    //! Ends every request in flight; no handler runs.
    void abortAll();
    bool isIdle() const { return m_pending.isEmpty(); }

private:
    struct Pending;
    void sendRequest(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body, const Handler &handler);
    void onData(QNetworkReply *reply);
    void readFrom(QNetworkReply *reply, Pending *pending);
    void onFinished(QNetworkReply *reply);

    QPointer<QNetworkAccessManager> m_network;
    CardDavHttp::Access m_access;
    QHash<QNetworkReply *, std::shared_ptr<Pending>> m_pending;
};
