// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavdiscoveryjob.h"

#include "carddavhttp_p.h"
#include "carddavlogging_p.h"
#include "carddavmultistatus_p.h"
#include "carddavpasswordcommand_p.h"
#include "carddavrequests_p.h"

#include <QtCore/QFile>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace Amicor
{
// Runs a chain of PROPFIND requests in which each answer picks the next one: start() asks the
// well-known URL or the given path, takePrincipal() goes on to the principal, onPrincipal() to the
// homes, and onHome() gathers the books. propfind() sends each request and hands the parsed answer
// to the member function given as handler. The homes are all asked at once and counted down in
// pendingHomes. The outcome goes through finish(), which acts on its first call only, because
// other requests may still be running when one fails.
class CardDavDiscoveryJobPrivate
{
public:
    CardDavDiscoveryJobPrivate(CardDavDiscoveryJob *job, const CardDavAccount &given, const QString &password)
        : q(job)
        , account(given)
        , network(new QNetworkAccessManager(job))
        , requests(network, job)
    {
        // Everything the server names must stay on its host: scheme, host and port of the URL given.
        origin = account.serverUrl().adjusted(QUrl::RemovePath);
        // RemovePath leaves no path at all; the slash makes origin a URL that can itself be asked,
        // as onWellKnown() does.
        origin.setPath(QStringLiteral("/"));
        CardDavHttp::Access access = CardDavHttp::trustOf(account);
        access.authorization = CardDavHttp::basicAuthorization(account.userName(), password);
        requests.setAccess(access);
    }

    using Handler = void (CardDavDiscoveryJobPrivate::*)(const QUrl &asked, QNetworkReply *, const CardDavMultiStatus &);

    // A handler gets a multi-status that is not ok only when it is onWellKnown(): for the others
    // answerOf() has ended the job on a failure, and the isFinished() check keeps them from being
    // called.
    void propfind(const QUrl &url, int depth, const QByteArray &body, Handler handler)
    {
        requests.send("PROPFIND", url, depth, body, [this, handler, url](const CardDavAnswer &answer) {
            CardDavMultiStatus multiStatus;
            if (answerOf(answer, url, &multiStatus, handler == &CardDavDiscoveryJobPrivate::onWellKnown))
                (this->*handler)(url, answer.reply, multiStatus);
            else if (!q->isFinished())
                (this->*handler)(url, answer.reply, CardDavMultiStatus());
        });
    }

    // The answer as a multi-status; false otherwise, and the job ended unless \a quietly.
    bool answerOf(const CardDavAnswer &answer, const QUrl &url, CardDavMultiStatus *multiStatus, bool quietly)
    {
        // A 401 ends the job even when asked quietly, so refused credentials are not sent again to
        // the server's root.
        if (answer.failure.isEmpty() && answer.status == 401) {
            finish(CardDavDiscoveryJob::CredentialsRefused, CardDavHttp::failure(answer.reply));
            return false;
        }
        if (answer.failure.isEmpty() && answer.status == 207) {
            *multiStatus = answer.multiStatus;
            if (multiStatus->ok)
                return true;
            if (!quietly)
                finish(CardDavDiscoveryJob::ServerError,
                       QStringLiteral("the answer of %1 is no valid multi-status: %2").arg(url.toString(), multiStatus->error));
            return false;
        }
        if (!quietly)
            finish(CardDavDiscoveryJob::ServerError,
                   answer.failure.isEmpty() ? CardDavHttp::failure(answer.reply) : answer.failure);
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
        // Asks for the principal in the same request that tells whether the URL is an address
        // book. The insertion depends on addressBooksBody() spelling the empty resourcetype
        // element exactly as here; otherwise the body stays unchanged.
        return CardDavHttp::addressBooksBody().replace("<d:resourcetype/>", "<d:resourcetype/><d:current-user-principal/>");
    }

    void onWellKnown(const QUrl &, QNetworkReply *reply, const CardDavMultiStatus &answer)
    {
        // A server without the well-known URL may still answer at its root.
        if (answer.ok)
            return takePrincipal(reply, answer);
        qCDebug(lcCardDav) << "no well-known CardDAV URL; asking the server's root" << origin;
        // onStart() is not a quiet handler, so a failure at the root ends the job.
        propfind(origin, 0, principalBody(), &CardDavDiscoveryJobPrivate::onStart);
    }

    void onStart(const QUrl &, QNetworkReply *reply, const CardDavMultiStatus &answer)
    {
        if (!answer.ok)
            return;
        for (const CardDavResponse &response : std::as_const(answer.responses)) {
            if (response.isAddressBook) {
                // The URL of the reply, not the one asked, so a redirected book is stored where it
                // answered. No home was listed on this path, so listedHomes stays empty.
                addressBooks.append(reply->url());
                return finish();
            }
        }
        takePrincipal(reply, answer);
    }

    void takePrincipal(QNetworkReply *reply, const CardDavMultiStatus &answer)
    {
        for (const CardDavResponse &response : answer.responses) {
            for (const QString &href : response.principalHrefs) {
                // Relative hrefs are resolved against the answering URL. The first principal
                // within the origin is taken and later ones are not asked.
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

    void onPrincipal(const QUrl &, QNetworkReply *reply, const CardDavMultiStatus &answer)
    {
        if (!answer.ok)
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
        // Set before the first request goes out, so that onHome() counts down from the full
        // number: with two homes it goes 2, 1, and 0 ends the job.
        pendingHomes = int(homes.size());
        for (const QUrl &home : std::as_const(homes))
            propfind(home, 1, CardDavHttp::addressBooksBody(), &CardDavDiscoveryJobPrivate::onHome);
    }

    void onHome(const QUrl &asked, QNetworkReply *reply, const CardDavMultiStatus &answer)
    {
        if (!answer.ok)
            return;
        // Only a listing of the home asked for, not cut short (507, RFC 4918 9.1), tells which books are gone.
        bool complete = CardDavHttp::collectionKey(reply->url()) == CardDavHttp::collectionKey(asked);
        for (const CardDavResponse &response : std::as_const(answer.responses)) {
            if (response.status == 507)
                complete = false;
            if (!response.isAddressBook)
                continue;
            // Address books lie below their home (RFC 6352, 7.1.1), or are the home itself.
            const std::optional<QUrl> book = CardDavHttp::resolveWithin(reply->url(), response.href, reply->url(), true);
            // A book that two homes both list is kept once.
            if (book && !addressBooks.contains(*book))
                addressBooks.append(*book);
            else if (!book)
                qCWarning(lcCardDav) << "ignoring an address book outside its home" << response.href;
        }
        if (complete)
            listedHomes.append(asked);
        else
            qCDebug(lcCardDav) << "the listing of" << asked << "was redirected or cut short; it removes no address book";
        // Reached only by homes that answered properly; one failed home has already ended the
        // whole job with its error.
        if (--pendingHomes == 0)
            finish();
    }

    // Without an error but with no book found, the outcome becomes NoAddressBook, so a successful
    // job holds at least one book.
    void finish(int error = 0, const QString &text = QString())
    {
        if (q->isFinished())
            return;
        if (!error && addressBooks.isEmpty()) {
            error = CardDavDiscoveryJob::NoAddressBook;
            q->setErrorDetails(QStringLiteral("the server at %1 has no address book for the user").arg(origin.toString()));
        } else if (error) {
            q->setErrorDetails(text);
        }
        q->setError(error);
        // Stored before emitResult(), as receivers of result() read account() at once.
        account.setAddressBooks(addressBooks);
        q->emitResult();
    }

    CardDavDiscoveryJob *q;
    CardDavAccount account;
    QNetworkAccessManager *network;
    CardDavRequests requests;
    QUrl origin;
    QList<QUrl> homes;
    int pendingHomes = 0;
    QList<QUrl> listedHomes;
    QList<QUrl> addressBooks;
};

CardDavDiscoveryJob::CardDavDiscoveryJob(const QUrl &serverUrl, const QString &userName, const QString &password, QObject *parent)
    : CardDavDiscoveryJob(CardDavAccount(serverUrl, userName), password, parent)
{
}

CardDavDiscoveryJob::CardDavDiscoveryJob(const CardDavAccount &account, const QString &password, QObject *parent)
    : VxJob(parent)
    , d(new CardDavDiscoveryJobPrivate(this, account, password))
{
}

// Replaces the whole access, the constructor's trust settings included, and must come before the
// queued part of start() runs, which looks at it.
void CardDavDiscoveryJob::setAccess(const CardDavHttp::Access &access)
{
    d->requests.setAccess(access);
}

// Defined here because QScopedPointer needs the complete private class to delete it.
CardDavDiscoveryJob::~CardDavDiscoveryJob() = default;

void CardDavDiscoveryJob::start()
{
    // Queued, so that result() is not emitted before start() has returned, even for input refused
    // at once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!d->account.isValid())
                return d->finish(ServerError, QStringLiteral("the server URL must be an http or https URL with a host, and a user name is needed"));
            // A CA file that gives no certificate ends the job here instead of connecting without
            // the trust the account asks for.
            if (!d->account.caFile().isEmpty() && d->requests.access().caCertificates.isEmpty())
                return d->finish(ServerError, QStringLiteral("no certificate could be read from \"%1\"").arg(d->account.caFile()));
            // The command runs only when no authorization is set yet; with neither, the requests
            // go out without one and the server decides.
            if (!d->requests.access().authorization.isEmpty() || d->account.passwordCommand().isEmpty())
                return d->start();
            CardDavPasswordCommand::run(d->account.passwordCommand(), this, [this](const QString &password, const QString &error) {
                if (password.isEmpty())
                    return d->finish(CredentialsRefused, error);
                // Copied from the current access so that certificates and pin stay and only the
                // authorization changes.
                CardDavHttp::Access access = d->requests.access();
                access.authorization = CardDavHttp::basicAuthorization(d->account.userName(), password);
                d->requests.setAccess(access);
                d->start();
            });
        },
        Qt::QueuedConnection);
}

CardDavAccount CardDavDiscoveryJob::account() const
{
    return error() ? CardDavAccount() : d->account;
}

QList<QUrl> CardDavDiscoveryJob::listedHomes() const
{
    return error() ? QList<QUrl>() : d->listedHomes;
}
} // namespace Amicor

#include "moc_carddavdiscoveryjob.cpp"
