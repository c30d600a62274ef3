// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavhttp_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace CardDavHttp
{

// Leaves the authorization empty, so the result can only vouch for a server until a caller fills
// in credentials. Without a CA file the certificate list stays empty, and request() then keeps the
// default TLS setup.
Access trustOf(const Amicor::CardDavAccount &account)
{
    Access access;
    if (!account.caFile().isEmpty())
        access.caCertificates = QSslCertificate::fromPath(account.caFile(), QSsl::Pem);
    // Works on a local copy because remove() edits in place. "AB:CD" becomes "ABCD", then the two
    // bytes 0xAB 0xCD, which is raw digest form rather than text.
    QString fingerprint = account.trustedFingerprint();
    access.pinnedSha256 = QByteArray::fromHex(fingerprint.remove(QLatin1Char(':')).toLatin1());
    return access;
}

QByteArray basicAuthorization(const QString &userName, const QString &password)
{
    // An empty header is what request() takes as "send no Authorization".
    if (password.isEmpty())
        return {};
#ifdef Q_OS_LINUX
    // Applies to the whole process, not just this call, and comes before the joined plain text is
    // built.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    QByteArray pair = userName.toUtf8() + ':' + password.toUtf8();
    const QByteArray header = "Basic " + pair.toBase64();
    // Nothing else shares this buffer, so fill() overwrites the plain text itself. A second
    // QByteArray sharing it would make fill() detach and leave the old bytes in memory.
    pair.fill('\0');
    return header;
}

QNetworkRequest request(const QUrl &url, const Access &access, int depth)
{
    QNetworkRequest request(url);
    // The credentials go with every request, so that no challenge round trip is needed and
    // a wrong password gives one 401 instead of a retry loop through authenticationRequired.
    if (!access.authorization.isEmpty())
        request.setRawHeader("Authorization", access.authorization);
    if (!access.caCertificates.isEmpty() && url.scheme() == QLatin1String("https")) {
        // Added to the system's authorities, never in place of verification.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Changes a copy of the default configuration, so one account's authorities do not become
        // valid for requests of another.
        tls.addCaCertificates(access.caCertificates);
        request.setSslConfiguration(tls);
    }
    // A redirect may only lead to the same scheme, host and port: the credentials must
    // not follow a server's answer elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Etags and cards must show the server's present state; an answer from a cache could hide a
    // change.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(transferTimeoutMs);
    // Zero is a real depth (the resource alone, without its members), hence the test for negative
    // values rather than for zero.
    if (depth >= 0)
        request.setRawHeader("Depth", QByteArray::number(depth));
    return request;
}

// Without an HTTP answer the attribute is an invalid QVariant, which toInt() turns into 0;
// failure() relies on that to tell the two cases apart.
int status(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The order of the tests matters: 401 and 403 get their own wording first, then transport errors
// and refused redirects, and only then the bare status. A refused redirect may carry a 3xx status,
// which the general line would otherwise report without saying why it failed.
QString failure(const QNetworkReply *reply)
{
    const QString where = reply->url().toString(QUrl::RemoveUserInfo);
    const int code = status(reply);
    if (code == 401 || reply->error() == QNetworkReply::AuthenticationRequiredError)
        return QStringLiteral("the server refused the user name or password (401) at %1").arg(where);
    if (code == 403)
        return QStringLiteral("the server refused access (403) to %1").arg(where);
    switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
        // Never passed over: a certificate that does not verify ends the request.
        return QStringLiteral("the server's certificate was not accepted at %1: %2").arg(where, reply->errorString());
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("the server can't be reached at %1: %2").arg(where, reply->errorString());
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("the server redirected %1 elsewhere, which is not followed").arg(where);
    default:
        break;
    }
    // The code fills %1 first, then the last two texts go in together, so a "%3" inside the
    // server's reason phrase is not taken for a placeholder.
    if (code != 0)
        return QStringLiteral("the server answered %1 %2 at %3")
            .arg(code)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), where);
    return QStringLiteral("the request to %1 failed: %2").arg(where, reply->errorString());
}

// With base and scope both at /dav/ab/, "x.vcf" gives /dav/ab/x.vcf and passes, while "../x.vcf"
// gives /dav/x.vcf and is refused.
std::optional<QUrl> resolveWithin(const QUrl &base, const QString &href, const QUrl &scope, bool allowScope)
{
    const QUrl reference(href, QUrl::StrictMode);
    if (href.isEmpty() || !reference.isValid())
        return std::nullopt;
    QUrl resolved = base.resolved(reference).adjusted(QUrl::NormalizePathSegments | QUrl::RemoveFragment | QUrl::RemoveQuery);
    // Ports are compared with the scheme's default filled in, so a URL without a port equals one
    // that spells out 443 under https.
    if (resolved.scheme() != scope.scheme() || resolved.host() != scope.host()
        || resolved.port(scope.scheme() == QLatin1String("https") ? 443 : 80)
            != scope.port(scope.scheme() == QLatin1String("https") ? 443 : 80)
        || !resolved.userInfo().isEmpty()) {
        return std::nullopt;
    }
    // Compared decoded, so that "%2e%2e" is the ".." it means and was resolved above.
    const QString path = resolved.path(QUrl::FullyDecoded);
    // An encoded slash hides dot segments from the normalization: "x%2F..%2Fy" is one segment
    // there, but shows ".." once decoded.
    if (path.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return std::nullopt;
    // The closing slash keeps a sibling out: /dav/abc does not start with /dav/ab/.
    QString root = scope.path(QUrl::FullyDecoded);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    // The scope itself counts with or without its trailing slash, and needs its own test because
    // startsWith() would accept it even when allowScope is false.
    const bool isScope = path == root || path + QLatin1Char('/') == root;
    if (isScope ? !allowScope : !path.startsWith(root))
        return std::nullopt;
    return resolved;
}

QString hrefOf(const QUrl &url)
{
    // Split before decoding, so that "%2f" inside a name does not become a separator; it comes
    // back as "%2F".
    const QByteArrayList segments = url.path(QUrl::FullyEncoded).toLatin1().split('/');
    QByteArrayList normal;
    normal.reserve(segments.size());
    for (const QByteArray &segment : segments)
        normal.append(QByteArray::fromPercentEncoding(segment).toPercentEncoding("!$&'()*+,;=:@"));
    return QString::fromLatin1(normal.join('/'));
}

QString collectionKey(const QUrl &url)
{
    QString path = hrefOf(url);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') + QString::number(port) + path;
}

qint64 retryAfterSeconds(const QNetworkReply *reply)
{
    const QByteArray value = reply->rawHeader("Retry-After").trimmed();
    if (value.isEmpty())
        return 0;
    bool isNumber = false;
    const qint64 seconds = value.toLongLong(&isNumber);
    // "120" gives 120 and "-5" gives 0; text that is not a number is tried as a date below.
    if (isNumber)
        return qMax<qint64>(0, seconds);
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    // A date already past, or one that can't be read, counts as no wait.
    return when.isValid() ? qMax<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when)) : 0;
}

// The properties are inserted unescaped and must use the prefixes d and c declared here.
static QByteArray propfind(const QByteArray &props)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\"><d:prop>")
        + props + QByteArrayLiteral("</d:prop></d:propfind>");
}

// Discovery goes from the principal to its address book home, then to the collections listed
// there; this and the next two bodies ask for one step each.
QByteArray currentUserPrincipalBody()
{
    return propfind(QByteArrayLiteral("<d:current-user-principal/>"));
}

QByteArray homeSetBody()
{
    return propfind(QByteArrayLiteral("<c:addressbook-home-set/>"));
}

// The resource type tells address books from other collections in the listing.
QByteArray addressBooksBody()
{
    return propfind(QByteArrayLiteral("<d:resourcetype/><d:displayname/>"));
}

// Etags alone show which cards changed, without fetching their text.
QByteArray etagsBody()
{
    return propfind(QByteArrayLiteral("<d:getetag/>"));
}

// The token is opaque server text, so it is escaped to keep the XML well formed. Level 1 limits
// the report to direct members of the collection.
QByteArray syncCollectionBody(const QString &syncToken)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>")
        + syncToken.toHtmlEscaped().toUtf8()
        + QByteArrayLiteral("</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>");
}

QByteArray multigetBody(const QStringList &hrefs)
{
    QByteArray body = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                        "<c:addressbook-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                                        "<d:prop><d:getetag/><c:address-data/></d:prop>");
    // Escaping is needed even for paths from hrefOf(), which leaves "&" as it is.
    for (const QString &href : hrefs)
        body += QByteArrayLiteral("<d:href>") + href.toHtmlEscaped().toUtf8() + QByteArrayLiteral("</d:href>");
    return body + QByteArrayLiteral("</c:addressbook-multiget>");
}
}
