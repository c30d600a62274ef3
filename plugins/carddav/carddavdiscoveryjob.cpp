// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavdiscoveryjob.h"

#include "carddavhttp_p.h"
#include "carddavlogging_p.h"
#include "carddavmultistatus_p.h"

#include <QtCore/QPointer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace Amicor
{
// Finds a user's address books by a chain of PROPFIND requests, where each handler sends the next:
// the given or well-known URL, then the user's principal, then its home sets, then the books in
// each home. answerOf() parses an answer and ends the job on failure, unless a quiet caller has
// another URL to try. Hrefs from the server are resolved against the reply's URL and confined to
// origin, or to their home for books. Every outcome goes through finish(), whose first call wins.
class CardDavDiscoveryJobPrivate
{
public:
    CardDavDiscoveryJobPrivate(CardDavDiscoveryJob *job, const QUrl &serverUrl, const QString &userName, const QString &password)
        : q(job)
        , account(serverUrl, userName)
        , credentials{userName, password}
        , network(new QNetworkAccessManager(job))
    {
        // Everything the server names must stay on its host: scheme, host and port of the URL given.
        origin = account.serverUrl().adjusted(QUrl::RemovePath);
        origin.setPath(QStringLiteral("/"));
    }

    void propfind(const QUrl &url, int depth, const QByteArray &body, void (CardDavDiscoveryJobPrivate::*handler)(QNetworkReply *))
    {
        QNetworkReply *reply = CardDavHttp::send(network, "PROPFIND", CardDavHttp::request(url, credentials, depth), body);
        // With q as the context, the connection goes with the job, so a late reply can't call into
        // a deleted private object.
        QObject::connect(reply, &QNetworkReply::finished, q, [this, reply, handler] {
            // The deletion waits for the event loop, so the handler can still read the reply.
            reply->deleteLater();
            (this->*handler)(reply);
        });
    }

    // The answer of \a reply as a multi-status; false, and the job ended, otherwise.
    bool answerOf(QNetworkReply *reply, CardDavMultiStatus *answer, bool quietly = false)
    {
        const int status = CardDavHttp::status(reply);
        // Checked before quietly is looked at: refused credentials end the job even during the
        // well-known attempt, and onWellKnown() then leaves the root unasked.
        if (CardDavHttp::status(reply) == 401 || reply->error() == QNetworkReply::AuthenticationRequiredError) {
            finish(CardDavDiscoveryJob::CredentialsRefused, CardDavHttp::failure(reply));
            return false;
        }
        if (status == 207) {
            *answer = CardDavMultiStatus::parse(reply->readAll());
            if (answer->ok)
                return true;
            if (!quietly)
                finish(CardDavDiscoveryJob::ServerError,
                       QStringLiteral("the answer of %1 is no valid multi-status: %2").arg(reply->url().toString(), answer->error));
            return false;
        }
        if (!quietly)
            finish(CardDavDiscoveryJob::ServerError, CardDavHttp::failure(reply));
        return false;
    }

    void start()
    {
        const QHostAddress host(origin.host());
        if (origin.scheme() == QLatin1String("http") && !host.isLoopback() && origin.host() != QLatin1String("localhost"))
            qCWarning(lcCardDav) << "the password goes unencrypted to" << origin.toString() << "; use https";
        // A bare server URL is looked up through its well-known URL (RFC 6764); a given path is asked directly.
        const QString path = account.serverUrl().path();
        if (path.isEmpty() || path == QLatin1String("/")) {
            QUrl wellKnown = origin;
            wellKnown.setPath(QStringLiteral("/.well-known/carddav"));
            propfind(wellKnown, 0, principalBody(), &CardDavDiscoveryJobPrivate::onWellKnown);
            return;
        }
        propfind(account.serverUrl(), 0, principalBody(), &CardDavDiscoveryJobPrivate::onStart);
    }

    static QByteArray principalBody()
    {
        // One request thus tells both whether the URL is an address book itself and who the user's
        // principal is. The replacement relies on addressBooksBody() spelling the element exactly
        // so.
        return CardDavHttp::addressBooksBody().replace("<d:resourcetype/>", "<d:resourcetype/><d:current-user-principal/>");
    }

    void onWellKnown(QNetworkReply *reply)
    {
        // A server without the well-known URL may still answer at its root.
        CardDavMultiStatus answer;
        if (answerOf(reply, &answer, true))
            return takePrincipal(reply, answer);
        // A quiet failure leaves the job running, except for refused credentials, where answerOf()
        // has already finished it.
        if (q->isFinished())
            return;
        qCDebug(lcCardDav) << "no well-known CardDAV URL; asking the server's root" << reply->url();
        propfind(origin, 0, principalBody(), &CardDavDiscoveryJobPrivate::onStart);
    }

    void onStart(QNetworkReply *reply)
    {
        CardDavMultiStatus answer;
        if (!answerOf(reply, &answer))
            return;
        // A URL given by the user may be an address book itself. It is then the whole result, and
        // neither principal nor homes are asked for.
        for (const CardDavResponse &response : std::as_const(answer.responses)) {
            if (response.isAddressBook) {
                addressBooks.append(reply->url());
                return finish();
            }
        }
        takePrincipal(reply, answer);
    }

    // Follows the first principal that lies on the server and passes over the others; with none
    // left the job ends with NoAddressBook. The reply must have been parsed already, as its body
    // can be read once.
    void takePrincipal(QNetworkReply *reply, const CardDavMultiStatus &answer)
    {
        for (const CardDavResponse &response : answer.responses) {
            for (const QString &href : response.principalHrefs) {
                if (const std::optional<QUrl> principal = CardDavHttp::resolveWithin(reply->url(), href, origin, true)) {
                    propfind(*principal, 0, CardDavHttp::homeSetBody(), &CardDavDiscoveryJobPrivate::onPrincipal);
                    return;
                }
                qCWarning(lcCardDav) << "ignoring a principal outside the server" << href;
            }
        }
        finish(CardDavDiscoveryJob::NoAddressBook,
               QStringLiteral("the server at %1 names no principal for the user").arg(origin.toString()));
    }

    void onPrincipal(QNetworkReply *reply)
    {
        CardDavMultiStatus answer;
        if (!answerOf(reply, &answer))
            return;
        for (const CardDavResponse &response : std::as_const(answer.responses)) {
            for (const QString &href : response.homeSetHrefs) {
                if (const std::optional<QUrl> home = CardDavHttp::resolveWithin(reply->url(), href, origin, true))
                    homes.append(*home);
            }
        }
        if (homes.isEmpty())
            return finish(CardDavDiscoveryJob::NoAddressBook,
                          QStringLiteral("the server at %1 names no address-book home for the user").arg(origin.toString()));
        // Counts the answers still due. With two homes, the first answer takes it from 2 to 1 and
        // the second to 0, which finishes the job. A home whose request fails ends the job at
        // once, without waiting for the rest.
        pendingHomes = int(homes.size());
        for (const QUrl &home : std::as_const(homes))
            propfind(home, 1, CardDavHttp::addressBooksBody(), &CardDavDiscoveryJobPrivate::onHome);
    }

    void onHome(QNetworkReply *reply)
    {
        CardDavMultiStatus answer;
        if (!answerOf(reply, &answer))
            return;
        for (const CardDavResponse &response : std::as_const(answer.responses)) {
            // A depth of 1 lists the home along with its members, so plain collections turn up
            // here too.
            if (!response.isAddressBook)
                continue;
            // Address books lie below their home (RFC 6352, 7.1.1), or are the home itself.
            const std::optional<QUrl> book = CardDavHttp::resolveWithin(reply->url(), response.href, reply->url(), true);
            // Homes may overlap or be named twice; a book found again is dropped silently, while
            // one outside its home is warned about.
            if (book && !addressBooks.contains(*book))
                addressBooks.append(*book);
            else if (!book)
                qCWarning(lcCardDav) << "ignoring an address book outside its home" << response.href;
        }
        if (--pendingHomes == 0)
            finish();
    }

    void finish(int error = 0, const QString &text = QString())
    {
        // Several home requests run at once, so answers can still arrive after one of them ended
        // the job; they must not emit a second result.
        if (q->isFinished())
            return;
        // Success without any book is turned into NoAddressBook, so an error of 0 means that at
        // least one book was found.
        if (!error && addressBooks.isEmpty()) {
            error = CardDavDiscoveryJob::NoAddressBook;
            q->setErrorDetails(QStringLiteral("the server at %1 has no address book for the user").arg(origin.toString()));
        } else if (error) {
            q->setErrorDetails(text);
        }
        // Error and address books are set before the result is emitted, because account() reads
        // both.
        q->setError(error);
        account.setAddressBooks(addressBooks);
        q->emitResult();
    }

    CardDavDiscoveryJob *q;
    CardDavAccount account;
    CardDavHttp::Credentials credentials;
    QNetworkAccessManager *network;
    QUrl origin;
    QList<QUrl> homes;
    int pendingHomes = 0;
    QList<QUrl> addressBooks;
};

CardDavDiscoveryJob::CardDavDiscoveryJob(const QUrl &serverUrl, const QString &userName, const QString &password, QObject *parent)
    : VxJob(parent)
    , d(new CardDavDiscoveryJobPrivate(this, serverUrl, userName, password))
{
}

CardDavDiscoveryJob::~CardDavDiscoveryJob() = default;

void CardDavDiscoveryJob::start()
{
    // Queued, so that even an invalid URL is reported after start() has returned and the caller
    // can still connect to the job.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!d->account.isValid())
                return d->finish(ServerError, QStringLiteral("the server URL must be an http or https URL with a host, and a user name is needed"));
            d->start();
        },
        Qt::QueuedConnection);
}

CardDavAccount CardDavDiscoveryJob::account() const
{
    // A failed job gives an empty account rather than one without address books.
    return error() ? CardDavAccount() : d->account;
}
} // namespace Amicor

#include "moc_carddavdiscoveryjob.cpp"
