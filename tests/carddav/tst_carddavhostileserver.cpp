// SPDX-License-Identifier: LGPL-2.1-or-later
// A CardDAV server that lies: hrefs to other hosts and other address books, cards that
// were not asked for, answers that are no multi-status. A small HTTP server of the
// test's own plays it, records what the plug-in asks for, and answers from a script.

#include "syncaccounts.h"

#include <carddavaccounts.h>
#include <carddavsyncjob.h>

#include <allcontactsmonitor.h>
#include <basepersonsdatasource.h>
#include <personpluginmanager.h>

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <functional>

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

// Answers each request with what \a answer gives for it; one request per connection.
class ScriptedServer : public QTcpServer
{
public:
    // Must be set before a request comes in: calling an empty std::function throws.
    std::function<QByteArray(const Request &)> answer;
    // In order of arrival, across all connections; a test that counts them clears the list first.
    QList<Request> requests;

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
    // Runs for each piece that arrives and returns early until the head and the whole body are
    // there, since TCP may split a request anywhere.
    void read(QTcpSocket *socket)
    {
        // A reference into the hash, valid only until the entry is removed below; the request is
        // copied out of it before that.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QByteArray head = buffer.left(headEnd);
        // Header names are case-insensitive, hence (?i). Without the header the body counts as
        // empty.
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)")).match(QString::fromLatin1(head));
        const qsizetype size = length.hasMatch() ? length.captured(1).toLongLong() : 0;
        // With the head ending at 200 and a length of 50, the request is complete at 200 + 4 + 50
        // = 254 bytes; the 4 are the blank line's separator.
        if (buffer.size() < headEnd + 4 + size)
            return;
        // "REPORT /alice/book/ HTTP/1.1" gives the method and the path; value() yields an empty
        // string where a part is missing.
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const Request request{line.value(0), line.value(1), buffer.mid(headEnd + 4, size)};
        m_buffers.remove(socket);
        requests.append(request);
        const QByteArray body = answer(request);
        // The status is 207 whatever the body holds, so a login page or garbage has to be
        // recognised by its content.
        socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Closes only after the pending bytes are written; the disconnected signal then deletes
        // the socket.
        socket->disconnectFromHost();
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

// An entry as the answer to a multiget has it, with the same ETag as listed(); \a name serves as
// both UID and FN.
QByteArray card(const QByteArray &href, const QByteArray &name)
{
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag><c:address-data>"
           "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + name + "\r\nFN:" + name + "\r\nEND:VCARD\r\n</c:address-data></d:prop>"
           "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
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
        // The listing names one card in the book and four entries outside it: another host, a
        // sibling book, a path that climbs out with dot segments, and another port.
        m_server.answer = [](const Request &request) -> QByteArray {
            if (request.body.contains("sync-collection"))
                return multiStatus(listed("/alice/book/good.vcf") + listed("http://evil.example.org/alice/book/x.vcf")
                                       + listed("/alice/other/y.vcf") + listed("/alice/book/../other/z.vcf")
                                       + listed("http://127.0.0.1:1/alice/book/port.vcf"),
                                   "token-1");
            // The second answer carries three cards although one was asked for: "Sneaky" lies in
            // the right book but was not requested, and "Other" lies in another one.
            return multiStatus(card("/alice/book/good.vcf", "Good") + card("/alice/book/sneaky.vcf", "Sneaky")
                               + card("/alice/other/y.vcf", "Other"));
        };
        m_server.requests.clear();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignored 4 entries outside the address book")));
        QCOMPARE(syncAccounts(), QStringList());

        // One request for the listing and one for the cards, both to the book itself.
        QCOMPARE(m_server.requests.size(), 2);
        for (const Request &request : std::as_const(m_server.requests))
            QCOMPARE(request.path, QByteArray("/alice/book/"));
        const QByteArray multiget = m_server.requests.at(1).body;
        // A single href shows that the four refused entries were dropped before the fetch, not
        // just left out of the result.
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
        // Captured by copy because the function stays in m_server after this method and its local
        // variables are gone.
        m_server.answer = [=](const Request &request) { return request.body.contains("sync-collection") ? listing : cards; };
        // Test functions run in the order of their declaration, so in a full run "Good" from the
        // test above is present and would be missed if a failed sync dropped it.
        const QMap<QString, AbstractContact::Ptr> before = m_monitor->contacts();
        // The same pattern has to match the logged warning here and the single failure line below.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        const QStringList failures = syncAccounts();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(QRegularExpression(warning).match(failures.first()).hasMatch(), qPrintable(failures.first()));
        QCOMPARE(m_monitor->contacts(), before);
    }

private:
    ScriptedServer m_server;
    CardDavAccount m_account;
    QSharedPointer<AllContactsMonitor> m_monitor;
};

QTEST_GUILESS_MAIN(TestCardDavHostileServer)
#include "tst_carddavhostileserver.moc"
