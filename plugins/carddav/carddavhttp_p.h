// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
QT_END_NAMESPACE

/*!
    The HTTP side of CardDAV, in one place: requests with their credentials and
    bodies, the classification of failed answers, and the rule that confines every URL
    a server names to where the account allows.
*/
namespace CardDavHttp
{
//! Every request gives up after this long without data: a vanished server must not stall a sync.
constexpr int transferTimeoutMs = 30000;

struct Credentials {
    QString userName;
    QString password;
};

//! A request for \a url with Basic credentials; a negative \a depth sends no Depth header.
AMICORCARDDAVACCOUNTS_EXPORT QNetworkRequest request(const QUrl &url, const Credentials &credentials, int depth = -1);

//! Sends \a verb with an XML \a body (none when empty).
AMICORCARDDAVACCOUNTS_EXPORT QNetworkReply *send(QNetworkAccessManager *network, const QByteArray &verb,
                                                 const QNetworkRequest &request, const QByteArray &body = {});

//! The HTTP status of a finished reply; 0 when no answer arrived.
AMICORCARDDAVACCOUNTS_EXPORT int status(const QNetworkReply *reply);

//! One line for users on why \a reply failed, with the URL but never a credential.
AMICORCARDDAVACCOUNTS_EXPORT QString failure(const QNetworkReply *reply);

/*!
    \a href, as a server sent it, resolved against \a base; nullopt unless the result
    has the scheme, host and port of \a scope and its path lies strictly below the path
    of \a scope (or equals it when \a allowScope). Dot segments are resolved before the
    check, so "../" can't climb out, and a full URL to another host is refused.
*/
AMICORCARDDAVACCOUNTS_EXPORT std::optional<QUrl> resolveWithin(const QUrl &base, const QString &href, const QUrl &scope,
                                                              bool allowScope = false);

//! The path of \a url in the percent-encoded form servers send as href.
AMICORCARDDAVACCOUNTS_EXPORT QString hrefOf(const QUrl &url);

// Request bodies.
QByteArray currentUserPrincipalBody();
QByteArray homeSetBody();
QByteArray addressBooksBody();
QByteArray etagsBody();
QByteArray syncCollectionBody(const QString &syncToken);
QByteArray multigetBody(const QStringList &hrefs);
}
