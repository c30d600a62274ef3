// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"
#include "carddavaccount.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QSslCertificate>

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

/*!
    What a request to one account's server carries: the credentials, already in the form
    of the header (the password is kept in no other form), and the certificates the
    account trusts beside the system's.
*/
struct Access {
    QByteArray authorization;
    QList<QSslCertificate> caCertificates;
    //! The SHA-256 digest of a server certificate the user confirmed; empty when none.
    QByteArray pinnedSha256;
};

//! The certificates \a account trusts beside the system's (its CA file, its pinned certificate); no credentials.
AMICORCARDDAVACCOUNTS_EXPORT Access trustOf(const Amicor::CardDavAccount &account);

/*!
    The Basic credentials header of \a userName and \a password. The process is made
    non-dumpable from then on: a core dump or a debugger attaching would read it.
*/
AMICORCARDDAVACCOUNTS_EXPORT QByteArray basicAuthorization(const QString &userName, const QString &password);

//! A request for \a url with \a access; a negative \a depth sends no Depth header.
AMICORCARDDAVACCOUNTS_EXPORT QNetworkRequest request(const QUrl &url, const Access &access, int depth = -1);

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

/*!
    The path of \a url in one percent-encoded form, so that two spellings of one name
    ("a%40b.vcf", "a@b.vcf") are one href: characters a path segment may hold as they are
    are decoded, every other byte is encoded with upper-case hex digits.
*/
AMICORCARDDAVACCOUNTS_EXPORT QString hrefOf(const QUrl &url);

//! \a url with its path in the form of hrefOf() and no trailing slash, to tell whether two URLs name one collection.
AMICORCARDDAVACCOUNTS_EXPORT QString collectionKey(const QUrl &url);

//! Seconds a 503 or 429 answer asks to wait (Retry-After, as seconds or as a date); 0 when it names none.
AMICORCARDDAVACCOUNTS_EXPORT qint64 retryAfterSeconds(const QNetworkReply *reply);

// Request bodies.
QByteArray currentUserPrincipalBody();
QByteArray homeSetBody();
QByteArray addressBooksBody();
QByteArray etagsBody();
QByteArray syncCollectionBody(const QString &syncToken);
QByteArray multigetBody(const QStringList &hrefs);
}
