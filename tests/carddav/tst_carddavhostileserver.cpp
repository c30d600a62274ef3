// SPDX-License-Identifier: LGPL-2.1-or-later
// A CardDAV server that lies: hrefs to other hosts and other address books, cards that
// were not asked for, answers that are no multi-status. A small HTTP server of the
// test's own plays it, records what the plug-in asks for, and answers from a script.

#include "syncaccounts.h"

#include <carddavaccounts.h>
#include <carddavaddressbook_p.h>
#include <carddavcache_p.h>
#include <carddavsyncjob.h>

#include <allcontactsmonitor.h>
#include <basepersonsdatasource.h>
#include <personpluginmanager.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace Amicor;

namespace
{
// Plays a server whose answers can't be relied on and checks what a sync asks for and what it
// takes over. ScriptedServer gathers the bytes of each connection into a Request, records it and
// sends back what the current test's answer function returns. multiStatus(), listed() and card()
// build the XML for those answers. initTestCase() registers one account on that server; each test
// then sets the answer, runs syncAccounts() and compares the contacts in the monitor, which carry
// over from one test to the next.
struct Request {
    QByteArray method;
    QByteArray path;
    QByteArray body;
};

//! What the server sends back; a plain multi-status body unless said otherwise.
struct Reply {
    QByteArray body;
    int status = 207;
    QByteArray headers;    //!< extra header lines, each ending in CRLF
    qint64 endless = 0;    //!< after the body, this many bytes of listing more, sent as the client takes them
    bool oneBytePerSecond = false;
    bool declareLength = true;
    bool hangUp = false; //!< the connection is closed without an answer, as by a network that is down

    Reply(const QByteArray &body = {}) // NOLINT: a body is the common reply
        : body(body)
    {
    }
};

// Answers each request with what \a answer gives for it; one request per connection.
class ScriptedServer : public QTcpServer
{
public:
    std::function<Reply(const Request &)> answer;
    QList<Request> requests;
    //! Bytes of body written so far, over all connections.
    qint64 sent = 0;

    ScriptedServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so all of them
            // are taken.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // With the socket as context, the connection and its lambda go away together with
                // the socket.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)")).match(QString::fromLatin1(head));
        const qsizetype size = length.hasMatch() ? length.captured(1).toLongLong() : 0;
        if (buffer.size() < headEnd + 4 + size)
            return;
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const Request request{line.value(0), line.value(1), buffer.mid(headEnd + 4, size)};
        m_buffers.remove(socket);
        requests.append(request);
        const Reply reply = answer(request);
        if (reply.hangUp)
            return socket->abort();
        QByteArray answerHead = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\nContent-Type: application/xml\r\n"
                                "Connection: close\r\n" + reply.headers;
        if (reply.declareLength)
            answerHead += "Content-Length: " + QByteArray::number(reply.body.size() + reply.endless) + "\r\n";
        socket->write(answerHead + "\r\n");
        if (reply.oneBytePerSecond)
            return trickle(socket, reply.body);
        socket->write(reply.body);
        sent += reply.body.size();
        if (reply.endless <= 0)
            return socket->disconnectFromHost();
        // Written as the client reads, so that neither side holds the whole answer.
        auto left = std::make_shared<qint64>(reply.endless);
        const QByteArray chunk = QByteArray(64 * 1024, ' ');
        auto more = [this, socket, left, chunk] {
            while (*left > 0 && socket->bytesToWrite() < 4 * chunk.size()) {
                const qint64 size = qMin<qint64>(*left, chunk.size());
                socket->write(chunk.constData(), size);
                *left -= size;
                sent += size;
            }
            if (*left <= 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    void trickle(QTcpSocket *socket, const QByteArray &body)
    {
        auto *timer = new QTimer(socket);
        auto at = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, body, at] {
            if (*at >= body.size())
                return socket->disconnectFromHost();
            socket->write(body.mid((*at)++, 1));
            ++sent;
        });
        timer->start(1000);
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Wraps \a responses in a multistatus root. An empty \a token leaves the sync-token element out
// altogether.
QByteArray multiStatus(const QByteArray &responses, const QByteArray &token = {})
{
    return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">" + responses
        + (token.isEmpty() ? QByteArray() : "<d:sync-token>" + token + "</d:sync-token>") + "</d:multistatus>";
}

// An entry as a listing has it: href and ETag, but no card data.
QByteArray listed(const QByteArray &href)
{
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag></d:prop>"
           "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

QByteArray card(const QByteArray &href, const QByteArray &name, const QByteArray &etag = "\"1\"")
{
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>" + etag + "</d:getetag><c:address-data>"
           "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + name + "\r\nFN:" + name + "\r\nEND:VCARD\r\n</c:address-data></d:prop>"
           "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

QByteArray withoutData(const QByteArray &href)
{
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag><c:address-data/>"
           "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

bool isListing(const Request &request)
{
    return request.body.contains("sync-collection");
}

QByteArray withProps(const QByteArray &href, const QByteArray &props)
{
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props
        + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

const QByteArray collectionType = "<d:resourcetype><d:collection/></d:resourcetype>";
const QByteArray addressBookType = "<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype>";

Reply withStatus(int status)
{
    Reply reply;
    reply.status = status;
    return reply;
}

// The discovery's first two steps: the well-known URL names the principal, the principal its home "/alice/".
std::optional<Reply> discoveryStep(const Request &request)
{
    if (request.path == "/.well-known/carddav")
        return Reply(multiStatus(withProps("/", "<d:current-user-principal><d:href>/principals/alice/</d:href></d:current-user-principal>")));
    if (request.path == "/principals/alice/")
        return Reply(multiStatus(withProps("/principals/alice/", "<c:addressbook-home-set><d:href>/alice/</d:href></c:addressbook-home-set>")));
    return std::nullopt;
}

}

class TestCardDavHostileServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // An account or a cache from an earlier run would be synced and listed along with the one
        // made here.
        QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/amicorcarddav"))
                    .removeRecursively());
        // The port is known only once the server listens, so the URL and the account come after
        // this.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        const QUrl root(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
        m_account = CardDavAccount(root, QStringLiteral("alice"));
        // A book on another host, as a tampered accounts file could name, is never asked.
        m_account.setAddressBooks({root.resolved(QUrl(QStringLiteral("/alice/book/"))),
                                   QUrl(QStringLiteral("http://evil.example.org/alice/book/"))});
        // Has to be announced before the call that causes it. The test fails if the warning does
        // not come, so this also proves that the second book was noticed.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignoring the address book .*evil.example.org.* on another server")));
        QVERIFY(CardDavAccounts::addAccount(m_account));
        CardDavAccounts::setPassword(m_account.id(), QStringLiteral("secret"));
        m_monitor = PersonPluginManager::dataSource(QStringLiteral("carddav"))->allContactsMonitor();
    }

    // Only cards below the address book, on its host, are fetched, and only those asked for are taken.
    void hrefsOutsideTheAddressBook()
    {
        m_server.answer = [](const Request &request) -> Reply {
            if (request.body.contains("sync-collection"))
                return multiStatus(listed("/alice/book/good.vcf") + listed("http://evil.example.org/alice/book/x.vcf")
                                       + listed("/alice/other/y.vcf") + listed("/alice/book/../other/z.vcf")
                                       + listed("http://127.0.0.1:1/alice/book/port.vcf"),
                                   "token-1");
            return multiStatus(card("/alice/book/good.vcf", "Good") + card("/alice/book/sneaky.vcf", "Sneaky")
                               + card("/alice/other/y.vcf", "Other"));
        };
        m_server.requests.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignored 4 entries outside the address book")));
        QCOMPARE(syncAccounts(), QStringList());

        QCOMPARE(m_server.requests.size(), 2);
        for (const Request &request : std::as_const(m_server.requests))
            QCOMPARE(request.path, QByteArray("/alice/book/"));
        const QByteArray multiget = m_server.requests.at(1).body;
        QCOMPARE(multiget.count("<d:href>"), 1);
        QVERIFY(multiget.contains("<d:href>/alice/book/good.vcf</d:href>"));
        QCOMPARE(m_monitor->contacts().keys(), QStringList{m_account.contactUriPrefix() + QLatin1String("/alice/book/good.vcf")});
    }

    // A broken answer fails the sync with one warning and changes nothing.
    void malformedAnswers_data()
    {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<QString>("warning");
        QTest::newRow("listing is a login page") << QByteArray("<html><body>Log in</body></html>") << QByteArray()
                                                 << "listing of .* is no valid multi-status answer";
        // The XML declaration and the opening root tag take 92 bytes, so 90 end inside that tag,
        // before its closing quote.
        QTest::newRow("listing cut off") << multiStatus(listed("/alice/book/new.vcf")).left(90) << QByteArray()
                                         << "listing of .* is no valid multi-status answer";
        // The listing is sound here, so the sync gets as far as its second request and fails on
        // the cards.
        QTest::newRow("cards are garbage") << multiStatus(listed("/alice/book/new.vcf"), "token-2") << QByteArray("BEGIN:VCARD")
                                           << "cards of .* are no valid multi-status answer";
    }

    void malformedAnswers()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QByteArray, cards);
        QFETCH(QString, warning);
        m_server.answer = [=](const Request &request) { return Reply(request.body.contains("sync-collection") ? listing : cards); };
        const QMap<QString, AbstractContact::Ptr> before = m_monitor->contacts();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        const QStringList failures = syncAccounts();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(QRegularExpression(warning).match(failures.first()).hasMatch(), qPrintable(failures.first()));
        QCOMPARE(m_monitor->contacts(), before);
    }

    void cleanup()
    {
        CardDavAccounts::setLimits({});
    }

    // An answer past the limit is cut off as it arrives: neither side holds it whole.
    void answerPastTheLimitIsCutOff_data()
    {
        QTest::addColumn<bool>("declareLength");
        QTest::addColumn<QString>("failure");
        QTest::newRow("length declared") << true << "larger than the limit of 1 MiB";
        QTest::newRow("no length, endless") << false << "grew past the limit of 1 MiB and was cut off";
    }

    void answerPastTheLimitIsCutOff()
    {
        QFETCH(bool, declareLength);
        QFETCH(QString, failure);
        CardDavAccounts::Limits limits;
        limits.answerBytes = 1024 * 1024;
        CardDavAccounts::setLimits(limits);
        m_server.answer = [=](const Request &) {
            Reply reply(QByteArray("<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">"));
            reply.endless = qint64(2) << 30;
            reply.declareLength = declareLength;
            return reply;
        };
        m_server.sent = 0;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(failure));
        const QStringList failures = syncAccounts();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(failure), qPrintable(failures.first()));
        QVERIFY2(m_server.sent < 64 * 1024 * 1024, qPrintable(QString::number(m_server.sent)));
    }

    // A card past the card limit is skipped with one warning naming it; the others arrive.
    void cardPastTheLimitIsSkipped()
    {
        CardDavAccounts::Limits limits;
        limits.cardBytes = 64 * 1024;
        CardDavAccounts::setLimits(limits);
        m_server.answer = [](const Request &request) -> Reply {
            if (isListing(request))
                return multiStatus(listed("/alice/book/small.vcf") + listed("/alice/book/big.vcf"), "token-big");
            return multiStatus(card("/alice/book/small.vcf", "Small") + card("/alice/book/big.vcf", QByteArray(256 * 1024, 'B')));
        };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipping the card .*/alice/book/big.vcf: it is larger than the limit")));
        QCOMPARE(syncAccounts(), QStringList());
        QVERIFY(m_monitor->contacts().contains(uri("/alice/book/small.vcf")));
        QVERIFY(!m_monitor->contacts().contains(uri("/alice/book/big.vcf")));
    }

    // A server that trickles one byte a second meets a deadline; the next sync runs as usual.
    void slowAnswerMeetsItsDeadline_data()
    {
        QTest::addColumn<bool>("wholeSync"); // the sync's deadline; else the request's
        QTest::addColumn<QString>("failure");
        QTest::newRow("the request's deadline") << false << "did not answer .* in full within 2 s";
        QTest::newRow("the sync's deadline") << true << "the sync of .* did not end within 2 s and was stopped";
    }

    void slowAnswerMeetsItsDeadline()
    {
        QFETCH(bool, wholeSync);
        QFETCH(QString, failure);
        CardDavAccounts::Limits limits;
        (wholeSync ? limits.syncSeconds : limits.requestSeconds) = 2;
        CardDavAccounts::setLimits(limits);
        m_server.answer = [](const Request &) {
            Reply reply(multiStatus(QByteArray(), "token-slow"));
            reply.oneBytePerSecond = true;
            return reply;
        };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(failure));
        QElapsedTimer clock;
        clock.start();
        const QStringList failures = syncAccounts();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(QRegularExpression(failure).match(failures.first()).hasMatch(), qPrintable(failures.first()));
        QVERIFY(clock.elapsed() < 20000);

        m_server.answer = [](const Request &) { return Reply(multiStatus(QByteArray(), "token-after-slow")); };
        QCOMPARE(syncAccounts(), QStringList());
    }

    // A busy server: the token is kept, the sync fails, and no sync asks again before Retry-After.
    void busyServerIsWaitedFor()
    {
        m_server.answer = [](const Request &) { return Reply(multiStatus(QByteArray(), "token-before-busy")); };
        QCOMPARE(syncAccounts(), QStringList());
        m_server.answer = [](const Request &) {
            Reply reply(QByteArray("<html>busy</html>"));
            reply.status = 503;
            reply.headers = "Retry-After: 2\r\n";
            return reply;
        };
        m_server.requests.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("503 .*; it asks to wait 2 s")));
        QStringList failures = syncAccounts();
        QCOMPARE(failures.size(), 1);
        QCOMPARE(m_server.requests.size(), 1); // no listing of every ETag in its place
        // Asked at once again: refused without a request, saying when.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the server asked to wait; .* is synced again in [12] s")));
        failures = syncAccounts();
        QCOMPARE(failures.size(), 1);
        QCOMPARE(m_server.requests.size(), 1);

        m_server.answer = [](const Request &) { return Reply(multiStatus(QByteArray(), "token-after-busy")); };
        // Retry-After is a time the server names: waited out, then the sync goes ahead.
        QTest::qWait(2200);
        QCOMPARE(syncAccounts(), QStringList());
        // From the token the server gave before it was busy.
        QVERIFY(m_server.requests.constLast().body.contains("token-before-busy"));
    }

    // Empty card data is a failure of that card: never cached, asked for again by the next sync.
    void emptyCardDataIsAskedForAgain()
    {
        m_server.answer = [](const Request &request) -> Reply {
            if (isListing(request))
                return multiStatus(listed("/alice/book/nodata.vcf"), "token-nodata");
            return multiStatus(withoutData("/alice/book/nodata.vcf"));
        };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the server sent no card for .*/alice/book/nodata.vcf")));
        QCOMPARE(syncAccounts(), QStringList());
        QVERIFY(!m_monitor->contacts().contains(uri("/alice/book/nodata.vcf")));

        // The next delta names nothing; the card is asked for all the same, and now arrives.
        m_server.answer = [](const Request &request) -> Reply {
            if (isListing(request))
                return multiStatus(QByteArray(), "token-nodata-2");
            return multiStatus(card("/alice/book/nodata.vcf", "Late"));
        };
        m_server.requests.clear();
        QCOMPARE(syncAccounts(), QStringList());
        QCOMPARE(m_server.requests.size(), 2);
        QVERIFY(m_server.requests.at(1).body.contains("/alice/book/nodata.vcf"));
        QVERIFY(m_monitor->contacts().contains(uri("/alice/book/nodata.vcf")));
    }

    // Answers in other encodings than UTF-8 give the same card text.
    void answersInOtherEncodings_data()
    {
        QTest::addColumn<QByteArray>("href");
        QTest::addColumn<QByteArray>("encoded");
        const QString name = QStringLiteral("J\u00f6rg \u00c4rger");
        const QByteArray latin1 = multiStatus(card("/alice/book/latin1.vcf", name.toLatin1()))
                                      .replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        QByteArray utf16 = "\xff\xfe";
        const QString text = QString::fromLatin1(multiStatus(card("/alice/book/utf16.vcf", "NAME"))).replace(QLatin1String("NAME"), name);
        utf16 += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QTest::newRow("ISO-8859-1, declared") << QByteArray("/alice/book/latin1.vcf") << latin1;
        QTest::newRow("UTF-16 with a byte-order mark") << QByteArray("/alice/book/utf16.vcf") << utf16;
    }

    void answersInOtherEncodings()
    {
        QFETCH(QByteArray, href);
        QFETCH(QByteArray, encoded);
        m_server.answer = [=](const Request &request) -> Reply {
            if (isListing(request))
                return multiStatus(listed(href), "token-" + href);
            return encoded;
        };
        QCOMPARE(syncAccounts(), QStringList());
        const AbstractContact::Ptr contact = m_monitor->contacts().value(uri(QString::fromLatin1(href)));
        QVERIFY(contact);
        QCOMPARE(contact->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("J\u00f6rg \u00c4rger"));
    }

    // One name spelt two ways (percent-encoded in the listing, not in the answer) is one card, fetched once.
    void hrefsInTwoSpellings()
    {
        m_server.answer = [](const Request &request) -> Reply {
            if (isListing(request))
                return multiStatus(listed("/alice/book/a%40example.org.vcf"), "token-spelling");
            return multiStatus(card("/alice/book/a@example.org.vcf", "Spelt"));
        };
        QCOMPARE(syncAccounts(), QStringList());
        QVERIFY(m_monitor->contacts().contains(uri("/alice/book/a@example.org.vcf")));
        m_server.requests.clear();
        QCOMPARE(syncAccounts(), QStringList());
        QCOMPARE(m_server.requests.size(), 1); // the listing only: nothing to fetch again
    }

    // A long full sync saves its index every few batches: a process killed later keeps what arrived.
    void indexSavedDuringALongSync()
    {
        const int batches = CardDavAddressBook::batchesPerSave + 1;
        QByteArray listing;
        for (int i = 0; i < batches * CardDavAddressBook::batchSize; ++i)
            listing += listed("/alice/book/many-" + QByteArray::number(i) + ".vcf");
        int multigets = 0;
        qsizetype indexedBeforeTheLast = -1;
        m_server.answer = [&](const Request &request) -> Reply {
            // The token is no longer known (RFC 6578, 3.8): every ETag is listed instead.
            if (isListing(request)) {
                Reply expired(QByteArray("<d:error xmlns:d=\"DAV:\"><d:valid-sync-token/></d:error>"));
                expired.status = 403;
                return expired;
            }
            if (request.method == "PROPFIND")
                return multiStatus(listing);
            if (++multigets == batches) {
                // The last batch is asked for: what the index holds now is what a kill here would leave.
                QDirIterator indexes(CardDavCache::rootFolder(), {QStringLiteral("index.json")}, QDir::Files, QDirIterator::Subdirectories);
                while (indexes.hasNext()) {
                    QFile index(indexes.next());
                    if (index.open(QIODevice::ReadOnly))
                        indexedBeforeTheLast = qMax(indexedBeforeTheLast, index.readAll().count("many-"));
                }
            }
            QByteArray cards;
            static const QRegularExpression hrefs(QStringLiteral("<d:href>([^<]+)</d:href>"));
            for (auto it = hrefs.globalMatch(QString::fromUtf8(request.body)); it.hasNext();) {
                const QByteArray href = it.next().captured(1).toUtf8();
                cards += card(href, href.mid(href.lastIndexOf('/') + 1).chopped(4));
            }
            return multiStatus(cards);
        };
        QCOMPARE(syncAccounts(), QStringList());
        QCOMPARE(multigets, batches);
        QCOMPARE(indexedBeforeTheLast, qsizetype(CardDavAddressBook::batchesPerSave * CardDavAddressBook::batchSize));
    }

    // Books come and go: "account sync" finds a new one; a book the server answers 404 for goes with its cards.
    void booksComeAndGo()
    {
        m_server.answer = [](const Request &request) -> Reply {
            if (const std::optional<Reply> step = discoveryStep(request))
                return *step;
            if (request.path == "/alice/")
                return multiStatus(withProps("/alice/", collectionType) + withProps("/alice/book/", addressBookType)
                                   + withProps("/alice/other/", addressBookType));
            if (request.path == "/alice/book/")
                return withStatus(404);
            if (isListing(request))
                return multiStatus(listed("/alice/other/new.vcf"), "token-other");
            return multiStatus(card("/alice/other/new.vcf", "Newcomer"));
        };
        const QStringList before = m_monitor->contacts().keys();
        QVERIFY(!before.isEmpty());
        for (const QString &uri : before)
            QVERIFY(uri.startsWith(this->uri(QStringLiteral("/alice/book/"))));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/alice/book/ is gone from the server \\(404\\); it is removed with its cards")));
        const QStringList failures = syncAccounts(true);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QLatin1String("gone from the server")), qPrintable(failures.first()));
        QTRY_VERIFY(!m_monitor->contacts().contains(before.constFirst()));
        for (const QString &uri : before)
            QVERIFY(!m_monitor->contacts().contains(uri));
        QVERIFY(m_monitor->contacts().contains(uri("/alice/other/new.vcf")));
        QTRY_VERIFY(!CardDavAccounts::account(m_account.id()).addressBooks().contains(url("/alice/book/")));
        QVERIFY(CardDavAccounts::account(m_account.id()).addressBooks().contains(url("/alice/other/")));
        // The next sync asks only the book that is there.
        m_server.requests.clear();
        QCOMPARE(syncAccounts(), QStringList());
        for (const Request &request : std::as_const(m_server.requests))
            QCOMPARE(request.path, QByteArray("/alice/other/"));
    }

    /*
        A book missing from its home's listing goes only after a complete discovery, and
        only when the book itself, asked, is no address book any more: while it answers as
        one it stays, since its own answer is the surer one (a server may leave a shared
        book out of the listing). A failed, cut short or redirected discovery, or none at
        all (offline), removes nothing.
    */
    void bookMissingFromTheListing_data()
    {
        QTest::addColumn<QString>("discovery"); // "complete", "cut short", "redirected", "failed" or "offline"
        QTest::addColumn<QString>("book");      // how the book answers: "address book", "collection" or an HTTP status
        QTest::addColumn<bool>("removed");
        QTest::addColumn<int>("warnings");
        QTest::newRow("complete, the book answers 404: removed") << "complete" << "404" << true << 1;
        QTest::newRow("complete, the book refuses access: removed") << "complete" << "403" << true << 1;
        QTest::newRow("complete, no address book any more: removed") << "complete" << "collection" << true << 1;
        QTest::newRow("complete, the book still answers: kept") << "complete" << "address book" << false << 0;
        QTest::newRow("complete, the book is busy: kept") << "complete" << "503" << false << 1;
        QTest::newRow("listing cut short (507): kept") << "cut short" << "403" << false << 1;
        QTest::newRow("listing redirected: kept") << "redirected" << "403" << false << 1;
        QTest::newRow("discovery failed: kept") << "failed" << "403" << false << 1;
        QTest::newRow("offline: kept") << "offline" << "403" << false << 2;
    }

    void bookMissingFromTheListing()
    {
        QFETCH(QString, discovery);
        QFETCH(QString, book);
        QFETCH(bool, removed);
        QFETCH(int, warnings);
        // The book with a card, and the one its home still lists.
        CardDavAccount account = m_account;
        account.setAddressBooks({url("/alice/book/"), url("/alice/other/")});
        QVERIFY(CardDavAccounts::addAccount(account));
        m_server.answer = [](const Request &request) -> Reply {
            if (!request.path.startsWith("/alice/book/"))
                return multiStatus(QByteArray(), "token-other");
            if (isListing(request))
                return multiStatus(listed("/alice/book/keep.vcf"), "token-keep");
            return multiStatus(card("/alice/book/keep.vcf", "Keep"));
        };
        QCOMPARE(syncAccounts(), QStringList());
        const QString kept = uri("/alice/book/keep.vcf");
        QVERIFY(m_monitor->contacts().contains(kept));

        m_server.answer = [=](const Request &request) -> Reply {
            if (discovery == QLatin1String("offline")) {
                Reply down;
                down.hangUp = true;
                return down;
            }
            if (request.path == "/principals/alice/" && discovery == QLatin1String("failed"))
                return withStatus(500);
            if (const std::optional<Reply> step = discoveryStep(request))
                return *step;
            if (request.path == "/alice/") {
                if (discovery == QLatin1String("redirected")) {
                    Reply moved = withStatus(301);
                    moved.headers = "Location: /moved/\r\n";
                    return moved;
                }
                const QByteArray home = discovery == QLatin1String("cut short")
                    ? "<d:response><d:href>/alice/</d:href><d:status>HTTP/1.1 507 Insufficient Storage</d:status></d:response>"
                    : withProps("/alice/", collectionType);
                return multiStatus(home + withProps("/alice/other/", addressBookType));
            }
            if (request.path == "/moved/")
                return multiStatus(withProps("/moved/", collectionType) + withProps("/moved/other/", addressBookType));
            if (request.path != "/alice/book/")
                return multiStatus(QByteArray(), "token-other");
            if (book == QLatin1String("address book"))
                return request.method == "PROPFIND" ? multiStatus(withProps("/alice/book/", addressBookType)) : multiStatus(QByteArray(), "token-keep");
            if (book == QLatin1String("collection"))
                return request.method == "PROPFIND" ? multiStatus(withProps("/alice/book/", collectionType)) : withStatus(403);
            return withStatus(book.toInt());
        };
        for (int i = 0; i < warnings; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^account ")));
        const QStringList failures = syncAccounts(true);
        const bool saysRemoved = std::any_of(failures.cbegin(), failures.cend(), [](const QString &line) {
            return line.contains(QLatin1String("is no longer listed by the server")) && line.contains(QLatin1String("it is removed with its cards"));
        });
        QVERIFY2(saysRemoved == removed, qPrintable(failures.join(QLatin1Char('\n'))));
        QCOMPARE(failures.isEmpty(), book == QLatin1String("address book") && discovery == QLatin1String("complete"));
        // Removed: the card, the cache and the book in the accounts file; kept: all of them.
        QTRY_COMPARE(CardDavAccounts::account(m_account.id()).addressBooks().contains(url("/alice/book/")), !removed);
        QCOMPARE(m_monitor->contacts().contains(kept), !removed);
        QCOMPARE(CardDavCache(m_account.id(), url("/alice/book/").toString(QUrl::FullyEncoded)).load(), !removed);
        QVERIFY(CardDavAccounts::account(m_account.id()).addressBooks().contains(url("/alice/other/")));
    }

    // Only the answers that mean "no sync report here" or "unknown token" fall back to listing every ETag.
    void fallbackOnlyOnTheStatusesThatMeanIt_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("byEtags");
        QTest::newRow("501: by ETags") << 501 << QByteArray() << true;
        QTest::newRow("403 naming valid-sync-token: by ETags") << 403 << QByteArray("<d:error xmlns:d=\"DAV:\"><d:valid-sync-token/></d:error>") << true;
        QTest::newRow("409 naming supported-report: by ETags") << 409 << QByteArray("<d:error xmlns:d=\"DAV:\"><d:supported-report/></d:error>") << true;
        QTest::newRow("403 for another reason: fails") << 403 << QByteArray("<html>no</html>") << false;
        QTest::newRow("400 for another reason: fails") << 400 << QByteArray() << false;
        QTest::newRow("500: fails") << 500 << QByteArray() << false;
    }

    void fallbackOnlyOnTheStatusesThatMeanIt()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, byEtags);
        m_server.answer = [=](const Request &request) -> Reply {
            if (!request.path.startsWith("/alice/book/"))
                return multiStatus(QByteArray(), "token-other");
            if (request.method == "PROPFIND")
                return multiStatus(QByteArray());
            Reply refused(body);
            refused.status = status;
            return refused;
        };
        m_server.requests.clear();
        if (!byEtags)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^account .*%1").arg(status)));
        const QStringList failures = syncAccounts();
        QCOMPARE(failures.isEmpty(), byEtags);
        const bool listedEtags = std::any_of(m_server.requests.cbegin(), m_server.requests.cend(),
                                             [](const Request &request) { return request.method == "PROPFIND"; });
        QCOMPARE(listedEtags, byEtags);
    }

private:
    QString uri(const QString &href) const { return m_account.contactUriPrefix() + href; }
    QUrl url(const char *path) const { return m_account.serverUrl().resolved(QUrl(QString::fromLatin1(path))); }

    ScriptedServer m_server;
    CardDavAccount m_account;
    QSharedPointer<AllContactsMonitor> m_monitor;
};

QTEST_GUILESS_MAIN(TestCardDavHostileServer)
#include "tst_carddavhostileserver.moc"
