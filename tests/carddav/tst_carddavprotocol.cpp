// SPDX-License-Identifier: LGPL-2.1-or-later
// The rules that stand between a server's answers and what the plug-in fetches, deletes
// and writes: where an href may lead, what a multi-status answer yields, and how the
// cache names its files.

#include <carddavcache_p.h>
#include <carddavcardmerge_p.h>
#include <carddavhttp_p.h>
#include <carddavmultistatus_p.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtTest/QTest>

#include <sys/prctl.h>

// Feeds literal input to the href resolver, the multi-status reader, the card merge and the
// on-disk cache, and compares what comes back. A slot with a _data partner runs once for each row
// of its table and fetches the columns by name, so names and types must agree in both. The href
// and merge tables write a refusal as an empty value, which the slots produce by turning an empty
// optional into an empty string. The two cache tests work below CardDavCache::rootFolder() and
// remove their account at the end, because a leftover file would upset the count in one of them.
// The credentials test changes the state of the whole process.
class TestCardDavProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hrefs_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("expected"); // empty: refused

        // The same URL is built again in hrefs(), and the two must stay equal. The closing slash
        // matters: without it "b.vcf" would resolve to /alice/b.vcf.
        const QString book = QStringLiteral("https://dav.example.org/alice/friends/");
        QTest::newRow("absolute path below the book") << "/alice/friends/a.vcf" << book + QLatin1String("a.vcf");
        QTest::newRow("relative to the book") << "b.vcf" << book + QLatin1String("b.vcf");
        QTest::newRow("full URL on the same host") << book + QLatin1String("c.vcf") << book + QLatin1String("c.vcf");
        QTest::newRow("percent-encoded name kept") << "/alice/friends/a%20b.vcf" << book + QLatin1String("a%20b.vcf");
        QTest::newRow("another host") << "https://evil.example.com/alice/friends/a.vcf" << QString();
        // No port in an https URL means 443, so 8443 is another origin although the host is the
        // same.
        QTest::newRow("same host, another port") << "https://dav.example.org:8443/alice/friends/a.vcf" << QString();
        QTest::newRow("downgraded to http") << "http://dav.example.org/alice/friends/a.vcf" << QString();
        QTest::newRow("sibling book") << "/alice/work/a.vcf" << QString();
        // Comparing with "/alice/friends" without its closing slash would let this one through.
        QTest::newRow("book whose name begins alike") << "/alice/friendsandfoes/a.vcf" << QString();
        // As text this begins with the book's path. The two dot segments take it up to the root,
        // to /bob/a.vcf, so the comparison has to come after they are resolved.
        QTest::newRow("climbing with dot segments") << "/alice/friends/../../bob/a.vcf" << QString();
        // %2e is an encoded dot, so this is the same climb as in the row above and must end the
        // same way.
        QTest::newRow("climbing, encoded dots") << "/alice/friends/%2e%2e/%2e%2e/bob/a.vcf" << QString();
        // The host is still dav.example.org, and only the part before the at sign differs.
        QTest::newRow("user info smuggled in") << "https://eve@dav.example.org/alice/friends/a.vcf" << QString();
        // A reference that starts with two slashes takes just the scheme from its base, so the
        // host becomes evil.example.com.
        QTest::newRow("network-path reference") << "//evil.example.com/alice/friends/a.vcf" << QString();
        // This passes a plain prefix test but names the collection, not a card in it.
        QTest::newRow("the book itself") << "/alice/friends/" << QString();
        QTest::newRow("another scheme") << "file:///etc/passwd" << QString();
        // An empty reference resolves to its base, here the book itself, so it is refused like the
        // book's own path.
        QTest::newRow("empty") << "" << QString();
    }

    void hrefs()
    {
        QFETCH(QString, href);
        QFETCH(QString, expected);
        const QUrl book(QStringLiteral("https://dav.example.org/alice/friends/"));
        const std::optional<QUrl> resolved = CardDavHttp::resolveWithin(book, href, book);
        // FullyEncoded keeps %20 as it was sent; a prettier form would show a space and fail the
        // row with the encoded name.
        QCOMPARE(resolved ? resolved->toString(QUrl::FullyEncoded) : QString(), expected);
    }

    void multiStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("summary"); // href|status|etag|has data

        const QByteArray head = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">";
        // The first response has a status only inside its propstat, so its own status stays 0. The
        // second has 404 directly below the response, which is how a removed card is told apart.
        QTest::newRow("sync report: changed and removed")
            << head + "<d:response><d:href>/a/b/1.vcf</d:href><d:propstat><d:prop><d:getetag>\"e1\"</d:getetag></d:prop>"
                      "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                      "<d:response><d:href>/a/b/2.vcf</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>"
                      "<d:sync-token>tok-2</d:sync-token></d:multistatus>"
            << true << "tok-2" << QStringList{"/a/b/1.vcf|0|\"e1\"|0", "/a/b/2.vcf|404||0"};
        // A propstat's status may come before or after its properties, so they can be judged only
        // once the propstat is complete. Here the etag under 404 is dropped and the card under 200
        // is kept, giving an empty etag and a 1 for data.
        QTest::newRow("status before prop, missing properties dropped")
            << head + "<d:response><d:href>/a/b/1.vcf</d:href>"
                      "<d:propstat><d:status>HTTP/1.1 404 Not Found</d:status><d:prop><d:getetag>\"bogus\"</d:getetag></d:prop></d:propstat>"
                      "<d:propstat><d:status>HTTP/1.1 200 OK</d:status><d:prop><c:address-data>BEGIN:VCARD&#13;\nEND:VCARD</c:address-data></d:prop></d:propstat>"
                      "</d:response></d:multistatus>"
            << true << "" << QStringList{"/a/b/1.vcf|0||1"};
        // Elements count by namespace, not by prefix. The response inside x:junk is skipped with
        // its parent, so one entry is left, and an etag without quotes is taken as it is.
        QTest::newRow("other prefixes and unknown elements")
            << QByteArray("<m:multistatus xmlns:m=\"DAV:\"><x:junk xmlns:x=\"urn:x\"><m:response/></x:junk>"
                          "<m:response><m:href>/c.vcf</m:href><m:propstat><m:prop><m:getetag>e</m:getetag><x:y xmlns:x=\"urn:x\"/></m:prop>"
                          "<m:status>HTTP/1.1 200 OK</m:status></m:propstat></m:response></m:multistatus>")
            << true << "" << QStringList{"/c.vcf|0|e|0"};
        // The XML ends inside an href. The half-read response must not show up in the list.
        QTest::newRow("cut off") << head + "<d:response><d:href>/a" << false << "" << QStringList();
        // Well-formed XML is not enough: a login page sent in place of the answer has to fail too.
        QTest::newRow("no multistatus root") << QByteArray("<html><body>Login</body></html>") << false << "" << QStringList();
        QTest::newRow("not XML") << QByteArray("BEGIN:VCARD") << false << "" << QStringList();
        QTest::newRow("empty") << QByteArray() << false << "" << QStringList();
    }

    void multiStatus()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, token);
        QFETCH(QStringList, summary);
        const CardDavMultiStatus answer = CardDavMultiStatus::parse(body);
        QCOMPARE(answer.ok, ok);
        // An error text is present exactly when parsing failed.
        QCOMPARE(answer.error.isEmpty(), ok);
        QCOMPARE(answer.syncToken, token);
        QStringList got;
        for (const CardDavResponse &response : answer.responses)
            got.append(QStringLiteral("%1|%2|%3|%4").arg(response.href).arg(response.status).arg(response.etag).arg(int(response.hasAddressData)));
        QCOMPARE(got, summary);
    }

    // One name, one href: the spellings servers mix are compared as one.
    void hrefSpellings_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("normal");
        QTest::newRow("encoded at sign") << "/a/b%40c.vcf" << "/a/b@c.vcf";
        QTest::newRow("plain at sign") << "/a/b@c.vcf" << "/a/b@c.vcf";
        // %7E and %2D stand for characters that never need encoding, so they are decoded to a
        // tilde and a hyphen.
        QTest::newRow("encoded unreserved") << "/a/%7Eb%2Dc.vcf" << "/a/~b-c.vcf";
        QTest::newRow("lower-case hex") << "/a/b%c3%a9.vcf" << "/a/b%C3%A9.vcf";
        QTest::newRow("raw UTF-8") << "/a/b\u00e9.vcf" << "/a/b%C3%A9.vcf";
        QTest::newRow("space stays encoded") << "/a/b%20c.vcf" << "/a/b%20c.vcf";
        // Decoding %2F would split one segment into two and name another resource, so only the
        // case of its hex digits changes.
        QTest::newRow("encoded slash stays in its segment") << "/a/b%2fc.vcf" << "/a/b%2Fc.vcf";
    }

    void hrefSpellings()
    {
        QFETCH(QString, href);
        QFETCH(QString, normal);
        const QUrl book(QStringLiteral("https://dav.example.org/a/"));
        const std::optional<QUrl> resolved = CardDavHttp::resolveWithin(book, href, book);
        // A refusal ends the test here, before the optional is dereferenced below.
        QVERIFY(resolved);
        QCOMPARE(CardDavHttp::hrefOf(*resolved), normal);
        // An explicit default port and a missing closing slash make no difference to the key.
        QCOMPARE(CardDavHttp::collectionKey(QUrl(QStringLiteral("https://dav.example.org:443/a"))), CardDavHttp::collectionKey(book));
    }

    // The reader takes an answer in pieces as it takes it whole, and drops a card past the limit while reading.
    void multiStatusInPieces_data()
    {
        QTest::addColumn<int>("piece");
        // Pieces of one byte split every tag, the &#13; references and the two bytes of the é.
        QTest::newRow("one byte at a time") << 1;
        QTest::newRow("seven bytes") << 7;
        // 1048576 bytes are more than the whole body, so the loop that feeds the reader runs once.
        QTest::newRow("whole") << (1 << 20);
    }

    void multiStatusInPieces()
    {
        QFETCH(int, piece);
        // 16 + 5000 + 13 = 5029 bytes, far above the limit of 1024 given to the reader below.
        const QByteArray big = "BEGIN:VCARD\r\nFN:" + QByteArray(5000, 'x') + "\r\nEND:VCARD\r\n";
        const QByteArray body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                                "<d:response><d:href>/a/big.vcf</d:href><d:propstat><d:prop><c:address-data>" + big
            + "</c:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
              "<d:response><d:href>/a/small.vcf</d:href><d:propstat><d:prop><d:getetag>\"s\"</d:getetag><c:address-data>"
              "BEGIN:VCARD&#13;\nFN:S\u00e9&#13;\nEND:VCARD</c:address-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>"
              "</d:response><d:sync-token>t</d:sync-token></d:multistatus>";
        CardDavMultiStatusReader reader(1024);
        // The last piece may be shorter, as mid() stops at the end of the body.
        for (qsizetype at = 0; at < body.size(); at += piece)
            reader.addData(body.mid(at, piece));
        const CardDavMultiStatus answer = reader.finish();
        QVERIFY2(answer.ok, qPrintable(answer.error));
        QCOMPARE(answer.syncToken, QStringLiteral("t"));
        QCOMPARE(answer.responses.size(), 2);
        // A card past the limit does not fail the answer. Its response stays in the list, flagged
        // and without data, and the next one is read in full.
        QVERIFY(answer.responses.at(0).addressDataTooLarge);
        QVERIFY(answer.responses.at(0).addressData.isEmpty());
        QVERIFY(!answer.responses.at(1).addressDataTooLarge);
        // XML turns a plain CR LF into LF, so the body sends each CR as &#13;, and the line ends
        // must come out as CR LF again.
        QCOMPARE(answer.responses.at(1).addressData, QByteArray("BEGIN:VCARD\r\nFN:S\u00e9\r\nEND:VCARD"));
        QCOMPARE(answer.responses.at(1).etag, QStringLiteral("\"s\""));
    }

    // A document type is refused outright: no entity of a server's is ever expanded.
    void documentTypeRefused()
    {
        // Expanded, the href would be eight times ten letters, 80 in all.
        const CardDavMultiStatus answer = CardDavMultiStatus::parse(
            "<!DOCTYPE d:multistatus [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
            "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>&b;</d:href></d:response></d:multistatus>");
        QVERIFY(!answer.ok);
        QVERIFY(answer.responses.isEmpty());
    }

    // The user's edit and the server's, each from the same earlier card.
    void joiningEdits_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("joined"); // empty: no join

        // joiningEdits() holds the same card as the common ancestor. Change both together, or the
        // replacements below no longer describe edits of it.
        const QByteArray base = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u\r\nFN:Ada\r\nEMAIL:ada@a.org\r\nREV:1\r\nEND:VCARD\r\n";
        // The copy is needed because replace() changes the array it is called on. FN changed only
        // here, EMAIL and REV only on the server, so the joined card takes each change, with
        // REV:2.
        QTest::newRow("different properties")
            << QByteArray(base).replace("FN:Ada", "FN:Ada L")
            << QByteArray(base).replace("EMAIL:ada@a.org", "EMAIL:ada@b.org").replace("REV:1", "REV:2")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u\r\nFN:Ada L\r\nEMAIL:ada@b.org\r\nREV:2\r\nEND:VCARD\r\n");
        // The added TEL goes in just before END:VCARD, and the EMAIL the server removed does not
        // come back.
        QTest::newRow("a property added here, one removed there")
            << QByteArray(base).replace("END:VCARD", "TEL:123\r\nEND:VCARD")
            << QByteArray(base).replace("EMAIL:ada@a.org\r\n", "")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u\r\nFN:Ada\r\nREV:1\r\nTEL:123\r\nEND:VCARD\r\n");
        QTest::newRow("the same change on both sides")
            << QByteArray(base).replace("FN:Ada", "FN:Ada L") << QByteArray(base).replace("FN:Ada", "FN:Ada L")
            << QByteArray(base).replace("FN:Ada", "FN:Ada L");
        // Both sides moved away from "Ada" to different values, so there is no join.
        QTest::newRow("the same property, two ways")
            << QByteArray(base).replace("FN:Ada", "FN:Ada L") << QByteArray(base).replace("FN:Ada", "FN:Ada K") << QByteArray();
        // Unfolding drops the line break and one space, which leaves "FN:Ada L" against "FN:Ada
        // K". Compared as raw lines, the first would still read "FN:Ada" and the clash would go
        // unseen.
        QTest::newRow("folded lines compared unfolded")
            << QByteArray(base).replace("FN:Ada", "FN:Ada\r\n  L")
            << QByteArray(base).replace("FN:Ada", "FN:Ada K") << QByteArray();
        // The server's copy is unchanged, yet a local text with two cards is still not joined.
        QTest::newRow("two cards in one") << base + base << base << QByteArray();
    }

    void joiningEdits()
    {
        QFETCH(QByteArray, local);
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, joined);
        const QByteArray base = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u\r\nFN:Ada\r\nEMAIL:ada@a.org\r\nREV:1\r\nEND:VCARD\r\n";
        const std::optional<QByteArray> result = CardDavCardMerge::merge(base, local, server);
        QCOMPARE(result.value_or(QByteArray()), joined);
    }

    // The credentials exist only as the built header, and from then on no core dump or debugger can read them.
    void credentialsMakeTheProcessUndumpable()
    {
        // The test watches the flag go from 1 to 0, so it must begin at 1.
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1)
            QSKIP("the test process is not dumpable to begin with");
        // This call has to come before the one with a password, since nothing here sets the flag
        // back to 1.
        QVERIFY(CardDavHttp::basicAuthorization(QStringLiteral("alice"), QString()).isEmpty());
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1); // no password, nothing to hide
        // The password has a non-ASCII letter to pin the encoding: UTF-8 first, then Base64.
        QCOMPARE(CardDavHttp::basicAuthorization(QStringLiteral("alice"), QStringLiteral("s\u00e9same")),
                 "Basic " + QStringLiteral("alice:s\u00e9same").toUtf8().toBase64());
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    }

    // Hrefs also occur inside properties here, and each must land in the list of its own property
    // and not replace the response's /alice/. DAV: is the default namespace this time, without a
    // prefix.
    void discoveryProperties()
    {
        const CardDavMultiStatus answer = CardDavMultiStatus::parse(
            "<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\"><response><href>/alice/</href><propstat><prop>"
            "<current-user-principal><href>/principals/alice/</href></current-user-principal>"
            "<C:addressbook-home-set><href>/alice/</href><href>/shared/</href></C:addressbook-home-set>"
            "<resourcetype><collection/><C:addressbook/></resourcetype><displayname> Friends </displayname>"
            "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>");
        QVERIFY(answer.ok);
        QCOMPARE(answer.responses.size(), 1);
        const CardDavResponse &response = answer.responses.constFirst();
        QCOMPARE(response.principalHrefs, QStringList{QStringLiteral("/principals/alice/")});
        // The outer parentheses keep the macro from splitting its arguments at the comma between
        // the braces.
        QCOMPARE(response.homeSetHrefs, (QStringList{QStringLiteral("/alice/"), QStringLiteral("/shared/")}));
        QVERIFY(response.isAddressBook);
        // The spaces around the name in the answer are trimmed.
        QCOMPARE(response.displayName, QStringLiteral("Friends"));
    }

    // Card files the index does not list (written by a sync killed before its index) go at load.
    void unlistedCardFilesRemovedAtLoad()
    {
        const QString book = QStringLiteral("https://dav.example.org/alice/killed/");
        CardDavCache cache(QStringLiteral("killed"), book);
        QVERIFY(cache.store(QStringLiteral("/alice/killed/kept.vcf"), QStringLiteral("\"1\""), "BEGIN:VCARD\r\nEND:VCARD\r\n"));
        QVERIFY(cache.save());
        // There is no save() after this one. store() has already written the card file, but the
        // index on disk still lists only kept.vcf.
        QVERIFY(cache.store(QStringLiteral("/alice/killed/orphan.vcf"), QStringLiteral("\"1\""), "BEGIN:VCARD\r\nEND:VCARD\r\n"));
        // Counts card files in all folders below the cache root, of whatever account, so the
        // numbers below hold only if no other test left any.
        const auto files = [] {
            int count = 0;
            QDirIterator it(CardDavCache::rootFolder(), {QStringLiteral("*.vcf")}, QDir::Files, QDirIterator::Subdirectories);
            for (; it.hasNext(); it.next())
                ++count;
            return count;
        };
        QCOMPARE(files(), 2);
        // A second object knows only what is on disk, as a new process would.
        CardDavCache again(QStringLiteral("killed"), book);
        QVERIFY(again.load());
        QCOMPARE(again.etags().keys(), QStringList{QStringLiteral("/alice/killed/kept.vcf")});
        QCOMPARE(files(), 1);
        QVERIFY(CardDavCache::removeAccount(QStringLiteral("killed")));
    }

    // An href is a server's text: it names no file, so no href can reach beyond the cache.
    void cacheNamesNoFileAfterAnHref()
    {
        CardDavCache cache(QStringLiteral("account"), QStringLiteral("https://dav.example.org/alice/friends/"));
        // Joined to a folder as a path, this would climb to the root and end at /tmp/evil.vcf.
        const QString hostile = QStringLiteral("/alice/friends/../../../../../tmp/evil.vcf");
        // The cache accepts the href and keeps it as a key; refusing such hrefs is the resolver's
        // part.
        QVERIFY(cache.store(hostile, QStringLiteral("\"1\""), "BEGIN:VCARD\r\nEND:VCARD\r\n"));
        QVERIFY(cache.save());
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/evil.vcf")));
        // This lists only files directly in the root, not those in the folders below it.
        const QStringList files = QDir(CardDavCache::rootFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        QVERIFY(files.isEmpty()); // everything lies in the account's folder

        CardDavCache again(QStringLiteral("account"), QStringLiteral("https://dav.example.org/alice/friends/"));
        QVERIFY(again.load());
        // The card is found again under the exact text of the href, after a round trip through the
        // disk.
        QCOMPARE(again.card(hostile), QByteArray("BEGIN:VCARD\r\nEND:VCARD\r\n"));
        QCOMPARE(again.etag(hostile), QStringLiteral("\"1\""));

        // Another address book's folder does not answer for this one.
        CardDavCache other(QStringLiteral("account"), QStringLiteral("https://dav.example.org/alice/work/"));
        QVERIFY(!other.load());
        QVERIFY(CardDavCache::removeAccount(QStringLiteral("account")));
        // With the account's folder gone, load() fails even on an object that loaded it before.
        QVERIFY(!again.load());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCardDavProtocol)
#include "tst_carddavprotocol.moc"
