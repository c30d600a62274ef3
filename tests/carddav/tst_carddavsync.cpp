// SPDX-License-Identifier: LGPL-2.1-or-later
// The CardDAV source against a real server (radicale, started here on the loopback
// address): discovery, the first and the later syncs, edits both ways with their
// conflicts, failures that must keep the cache, and the persons model joining a CardDAV
// contact with a vCard-folder one. The functions run in order on one server and account.

#include "radicaleserver.h"
#include "syncaccounts.h"

#include <carddavaccounts.h>
#include <carddavcache_p.h>
#include <carddavdiscoveryjob.h>
#include <carddaveditjob.h>
#include <carddavsyncjob.h>

#include <abstracteditablecontact.h>
#include <allcontactsmonitor.h>
#include <basepersonsdatasource.h>
#include <personmanager.h>
#include <personpluginmanager.h>
#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QSslCertificate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace Amicor;

namespace
{
// Starts and ends with a slash: cardPath() appends the file name directly, and uriOf() appends the
// whole path to the account's URI prefix.
const QString bookPath = QStringLiteral("/alice/friends/");
// The first cards take numbers 0 to 199, so 200 is the first free number and m_next starts there.
constexpr int firstCards = 200;

QString cardPath(int i)
{
    return bookPath + QStringLiteral("card-%1.vcf").arg(i);
}

// The UID has to match the file name in cardPath(): addCards() is given card texts without paths,
// yet the tests look those cards up by path. Number 7 gives UID "card-7" and the name "Person7
// Tester".
QByteArray numberedCard(int i, const QString &family = QStringLiteral("Tester"))
{
    return makeCard(QStringLiteral("card-%1").arg(i), QStringLiteral("Person%1").arg(i), family,
                    QStringLiteral("person%1@example.org").arg(i));
}


// A null contact gives an empty name, so a missing card shows up as a failed comparison and not as
// a crash.
QString nameOf(const AbstractContact::Ptr &contact)
{
    return contact ? contact->propertyValue(AbstractContact::NameProperty).toString() : QString();
}
}

class TestCardDavSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void discovery();
    void firstSync();
    void startFromCache();
    void incrementalSync_data();
    void incrementalSync();
    void editsReachTheServer();
    void conflictsKeepTheUsersEdit_data();
    void conflictsKeepTheUsersEdit();
    void addContactThroughThePluginManager();
    void wrongPassword();
    void serverStoppedInTheMiddleOfASync();
    void personsModelMergesWithAVCardContact();
    void certificates_data();
    void certificates();
    void bookDeletedOnTheServer_data();
    void bookDeletedOnTheServer();
    void bookAddedByItsOwnUrl();
    void removingTheAccountRemovesItsContacts();

private:
    // The contact URI is the account's prefix followed by the path on the server;
    // addContactThroughThePluginManager() cuts the prefix off again to get the path back.
    QString uriOf(const QString &path) const { return m_account.contactUriPrefix() + path; }
    // Looks in the monitor's present set at each call and gives a null pointer for a path it
    // doesn't have.
    AbstractContact::Ptr contact(const QString &path) const { return m_monitor->contacts().value(uriOf(path)); }

    RadicaleServer m_server;
    std::unique_ptr<RadicaleServer> m_tlsServer;
    // Invalid until discovery() stores the account its job found; the functions after it depend on
    // that.
    CardDavAccount m_account;
    // Set in firstSync(). Where a test needs a new monitor it resets this first, so that its own
    // reference doesn't keep the old one alive while the source is asked again. Spies have to be
    // made after such a change.
    QSharedPointer<AllContactsMonitor> m_monitor;
    // The next card number not used on the server. Whoever adds numbered cards moves it on: from
    // 200 to 202 by the two incremental syncs, to 203 by wrongPassword(), to 353 by the
    // interrupted sync.
    int m_next = firstCards;
};

void TestCardDavSync::initTestCase()
{
    if (const QString missing = RadicaleServer::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(clearDataFolders());

    QVERIFY(m_server.start());
    QVERIFY(m_server.makeAddressBook(QStringLiteral("/alice/work/")));
    QList<QByteArray> cards;
    for (int i = 0; i < firstCards; ++i)
        cards.append(numberedCard(i));
    QVERIFY(m_server.addCards(bookPath, cards));
}

void TestCardDavSync::discovery()
{
    // From the bare server URL: the well-known URL, the principal, its home, the books.
    auto *job = new CardDavDiscoveryJob(m_server.url(), QString::fromLatin1(RadicaleServer::userName),
                                        QString::fromLatin1(RadicaleServer::password));
    // The spy is connected before the job starts, so the result can't be missed.
    QSignalSpy done(job, &VxJob::result);
    job->start();
    QVERIFY(done.wait(10000));
    QCOMPARE(job->error(), 0);
    m_account = job->account();
    QVERIFY(m_account.isValid());
    // The comparison includes the order: friends first, then work, both as full URLs.
    QCOMPARE(m_account.addressBooks(), (QList<QUrl>{m_server.url(bookPath), m_server.url(QStringLiteral("/alice/work/"))}));

    auto *wrong = new CardDavDiscoveryJob(m_server.url(), QString::fromLatin1(RadicaleServer::userName), QStringLiteral("nope"));
    QSignalSpy refused(wrong, &VxJob::result);
    wrong->start();
    QVERIFY(refused.wait(10000));
    QCOMPARE(wrong->error(), int(CardDavDiscoveryJob::CredentialsRefused));
    QVERIFY(!wrong->account().isValid());
}

void TestCardDavSync::firstSync()
{
    QVERIFY(CardDavAccounts::addAccount(m_account));
    // The password is handed over apart from the account, under its id, which lets later tests
    // change it without touching the account.
    CardDavAccounts::setPassword(m_account.id(), QString::fromLatin1(RadicaleServer::password));

    BasePersonsDataSource *source = PersonPluginManager::dataSource(QStringLiteral("carddav"));
    QVERIFY(source);
    m_monitor = source->allContactsMonitor();
    // Nothing cached yet, and nothing waits for the server.
    QVERIFY(m_monitor->isInitialFetchComplete());
    QVERIFY(m_monitor->initialFetchSuccess());
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    // syncAccounts() returns the failure messages, so an empty list means that the sync succeeded.
    QCOMPARE(syncAccounts(), QStringList());
    // 200 signals and 200 entries in the map together show that no card was announced twice.
    QCOMPARE(added.size(), firstCards);
    QCOMPARE(m_monitor->contacts().size(), firstCards);
    QCOMPARE(nameOf(contact(cardPath(7))), QStringLiteral("Person7 Tester"));

    // The password is in no file of the data folder.
    QDirIterator files(CardDavCache::dataFolder(), QDir::Files, QDirIterator::Subdirectories);
    int cached = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(RadicaleServer::password), qPrintable(file.fileName()));
        // Adds 1 for a card file and 0 for others such as the index, while the password search
        // above covers them all.
        cached += file.fileName().endsWith(QLatin1String(".vcf"));
    }
    QCOMPARE(cached, firstCards);
}

void TestCardDavSync::startFromCache()
{
    // A new monitor, with the server gone, has every card at once from the cache.
    m_server.stop();
    m_monitor.reset();
    m_monitor = PersonPluginManager::dataSource(QStringLiteral("carddav"))->allContactsMonitor();
    QVERIFY(m_monitor->isInitialFetchComplete());
    QCOMPARE(m_monitor->contacts().size(), firstCards);
    QCOMPARE(nameOf(contact(cardPath(7))), QStringLiteral("Person7 Tester"));
    // The later functions need the server again, with the cards it had.
    QVERIFY(m_server.restart());
}

void TestCardDavSync::incrementalSync_data()
{
    QTest::addColumn<bool>("tokenExpired");
    QTest::newRow("from the sync token") << false;
    // Both rows run on the same server and leave their changes there, so each has its own cards:
    // 11 and 21 in the first, 10 and 20 in the second.
    QTest::newRow("token expired: by ETags") << true;
}

void TestCardDavSync::incrementalSync()
{
    QFETCH(bool, tokenExpired);
    // Taken before m_next moves on in the next statement, so path and card carry the same number:
    // 200 in the first row, 201 in the second.
    const QString added = cardPath(m_next);
    QVERIFY(m_server.putCard(added, numberedCard(m_next++, QStringLiteral("New"))));
    const int changedCard = tokenExpired ? 10 : 11;
    const QString changed = cardPath(changedCard);
    QVERIFY(m_server.putCard(changed, makeCard(QStringLiteral("card-%1").arg(changedCard), QStringLiteral("Changed"), QStringLiteral("Name"))));
    const QString removed = cardPath(tokenExpired ? 20 : 21);
    QCOMPARE(m_server.request("DELETE", removed), 200);

    if (tokenExpired) {
        // The server no longer knows the stored token: the cache index is pointed at one it never gave.
        QDirIterator indexes(CardDavCache::rootFolder(), {QStringLiteral("index.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (indexes.hasNext()) {
            QFile index(indexes.next());
            QVERIFY(index.open(QIODevice::ReadWrite));
            QByteArray text = index.readAll();
            // The pattern expects compact JSON, with no space after the colon. The text it
            // captures, key and old token together, is what gets replaced.
            text.replace(QRegularExpression(QStringLiteral("\"syncToken\":\"[^\"]+\"")).match(QString::fromUtf8(text)).captured().toUtf8(),
                         "\"syncToken\":\"http://radicale.org/ns/sync/expired\"");
            // Shortening the file also moves the position back from the end to 0, so the new text
            // starts at the beginning.
            index.resize(0);
            index.write(text);
        }
        // The edited index counts once it is read again, hence a new monitor.
        m_monitor.reset();
        m_monitor = PersonPluginManager::dataSource(QStringLiteral("carddav"))->allContactsMonitor();
    }

    // Held across the sync, to check below that the object itself is updated and not replaced.
    const AbstractContact::Ptr before = contact(changed);
    QVERIFY(before);
    QSignalSpy addedSpy(m_monitor.data(), &AllContactsMonitor::contactAdded);
    QSignalSpy changedSpy(m_monitor.data(), &AllContactsMonitor::contactChanged);
    QSignalSpy removedSpy(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    // An expired token is no failure to report: the sync has to get by without it.
    QCOMPARE(syncAccounts(), QStringList());
    // Exactly one signal of each kind: even when the whole book is compared by ETags, the
    // unchanged cards must not be announced.
    QCOMPARE(addedSpy.size(), 1);
    QCOMPARE(addedSpy.at(0).at(0).toString(), uriOf(added));
    QCOMPARE(changedSpy.size(), 1);
    QCOMPARE(changedSpy.at(0).at(0).toString(), uriOf(changed));
    QCOMPARE(removedSpy.size(), 1);
    QCOMPARE(removedSpy.at(0).at(0).toString(), uriOf(removed));
    // Changed in place: the object held before answers with the new card.
    QCOMPARE(nameOf(before), QStringLiteral("Changed Name"));
    QVERIFY(!m_monitor->contacts().contains(uriOf(removed)));
}

void TestCardDavSync::editsReachTheServer()
{
    const QString path = cardPath(30);
    // Null if the source's contacts can't be edited.
    auto *editable = dynamic_cast<AbstractEditableContact *>(contact(path).data());
    QVERIFY(editable);
    QSignalSpy changed(m_monitor.data(), &AllContactsMonitor::contactChanged);
    // True means that the edit was accepted. The signal awaited next tells that it is done, and by
    // then the server must have the new card.
    QVERIFY(editable->setPropertyValue(AbstractContact::VCardProperty,
                                       makeCard(QStringLiteral("card-30"), QStringLiteral("Edited"), QStringLiteral("Here"))));
    QVERIFY(changed.wait(10000));
    QVERIFY(m_server.getCard(path).contains("FN:Edited Here"));
    QCOMPARE(nameOf(contact(path)), QStringLiteral("Edited Here"));

    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    QVERIFY(PersonPluginManager::deleteContact(uriOf(cardPath(31))));
    QVERIFY(removed.wait(10000));
    int status = 0;
    m_server.getCard(cardPath(31), &status);
    QCOMPARE(status, 404);
    // Not a contact of this source, or outside every address book: refused, nothing sent.
    QVERIFY(!PersonPluginManager::deleteContact(m_account.contactUriPrefix() + QStringLiteral("/alice/work/../friends/card-32.vcf")));
    QVERIFY(!PersonPluginManager::deleteContact(QStringLiteral("carddav://nosuchaccount/alice/friends/card-32.vcf")));
    // Without a password nothing is sent that the server could only refuse.
    CardDavAccounts::setPassword(m_account.id(), QString());
    QVERIFY(!PersonPluginManager::deleteContact(uriOf(cardPath(32))));
    CardDavAccounts::setPassword(m_account.id(), QString::fromLatin1(RadicaleServer::password));
    // Card 32 has outlived all three refused deletions.
    QVERIFY(!m_server.getCard(cardPath(32)).isEmpty());
}

void TestCardDavSync::conflictsKeepTheUsersEdit_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<bool>("deleting");    // the user deletes the card; else edits it
    QTest::addColumn<QString>("onServer"); // what happened on the server meanwhile: "name", "email" or "delete"
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("serverCard"); // a line the server's card then holds; empty: it is gone
    QTest::addColumn<bool>("copy");          // the user's version was kept as a card of its own

    const int conflict = CardDavEditJob::Conflict;
    QTest::newRow("edit/edit of different properties: joined") << 40 << false << "email" << 0 << "FN:Local Side" << false;
    QTest::newRow("edit/edit of the same property: copy kept") << 41 << false << "name" << conflict << "FN:Server Side" << true;
    QTest::newRow("edit/delete: stored again") << 42 << false << "delete" << conflict << "FN:Local Side" << false;
    QTest::newRow("delete/edit: not deleted") << 43 << true << "name" << conflict << "FN:Server Side" << false;
}

void TestCardDavSync::conflictsKeepTheUsersEdit()
{
    QFETCH(int, card);
    QFETCH(bool, deleting);
    QFETCH(QString, onServer);
    QFETCH(int, error);
    QFETCH(QString, serverCard);
    QFETCH(bool, copy);
    const QString path = cardPath(card);
    const QString uid = QStringLiteral("card-%1").arg(card);
    QVERIFY(contact(path));
    if (onServer == QLatin1String("delete"))
        QCOMPARE(m_server.request("DELETE", path), 200);
    else if (onServer == QLatin1String("name"))
        QVERIFY(m_server.putCard(path, makeCard(uid, QStringLiteral("Server"), QStringLiteral("Side"), QStringLiteral("person%1@example.org").arg(card))));
    else
        QVERIFY(m_server.putCard(path, makeCard(uid, QStringLiteral("Person%1").arg(card), QStringLiteral("Tester"), QStringLiteral("server@example.org"))));

    // The local edit changes the name only, from the version the cache holds.
    auto *job = deleting ? CardDavEditJob::removeCard(uriOf(path))
                         : CardDavEditJob::changeCard(uriOf(path), makeCard(uid, QStringLiteral("Local"), QStringLiteral("Side"),
                                                                           QStringLiteral("person%1@example.org").arg(card)));
    QSignalSpy done(job, &VxJob::result);
    job->start();
    QVERIFY(done.wait(10000));
    QCOMPARE(job->error(), error);
    QCOMPARE(job->error() != 0, !job->errorString().isEmpty());
    const QString copyUri = job->copyUri(); // the job is gone at the next turn of the event loop
    QCOMPARE(!copyUri.isEmpty(), copy);

    const QByteArray onTheServer = m_server.getCard(path);
    QVERIFY2(onTheServer.contains(serverCard.toUtf8()), onTheServer.constData());
    if (onServer == QLatin1String("email") && !deleting)
        QVERIFY2(onTheServer.contains("EMAIL:server@example.org"), onTheServer.constData()); // both edits kept
    // What the user sees follows the server.
    QTRY_COMPARE(nameOf(contact(path)), QString::fromUtf8(serverCard.toUtf8().mid(3)));
    if (copy) {
        QVERIFY(m_server.getCard(copyUri.mid(m_account.contactUriPrefix().size())).contains("FN:Local Side"));
        QTRY_COMPARE(nameOf(m_monitor->contacts().value(copyUri)), QStringLiteral("Local Side"));
    }
}

void TestCardDavSync::addContactThroughThePluginManager()
{
    QSignalSpy added(m_monitor.data(), &AllContactsMonitor::contactAdded);
    // The vCard source takes it too: every editing source is offered a new contact.
    QVERIFY(PersonPluginManager::addContact(
        {{AbstractContact::VCardProperty, QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Fresh Face\r\nN:Face;Fresh;;;\r\nEND:VCARD\r\n")}}));
    QVERIFY(added.wait(10000));
    // The source chooses the file name, so the signal is where the test learns the new URI.
    const QString uri = added.at(0).at(0).toString();
    QVERIFY(uri.startsWith(uriOf(bookPath)));
    const QByteArray onServer = m_server.getCard(uri.mid(m_account.contactUriPrefix().size()));
    QVERIFY(onServer.contains("FN:Fresh Face"));
    QVERIFY(onServer.contains("UID:")); // a server requires one; it was added
}

void TestCardDavSync::wrongPassword()
{
    CardDavAccounts::setPassword(m_account.id(), QStringLiteral("not the password"));
    QVERIFY(m_server.putCard(cardPath(m_next), numberedCard(m_next)));
    // Raised separately because the call above uses the number twice, and the order in which
    // arguments are evaluated isn't fixed.
    ++m_next;
    const int cards = m_monitor->contacts().size();
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);

    // One warning per distinct failure, here one per address book: the second failed sync is quiet.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("401.*friends")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("401.*work")));
    const QStringList failures = syncAccounts();
    QCOMPARE(failures.size(), 2); // both address books
    QVERIFY(failures.first().contains(QLatin1String("user name or password (401)")));
    QVERIFY(!failures.first().contains(QLatin1String("not the password")));
    // Quiet means the log: the failures are still returned to the caller.
    QCOMPARE(syncAccounts().size(), 2);
    QCOMPARE(m_monitor->contacts().size(), cards);
    QCOMPARE(removed.size(), 0);

    CardDavAccounts::setPassword(m_account.id(), QString::fromLatin1(RadicaleServer::password));
    QCOMPARE(syncAccounts(), QStringList());
    // The card put there while the password was wrong arrives now.
    QCOMPARE(m_monitor->contacts().size(), cards + 1);
}

void TestCardDavSync::serverStoppedInTheMiddleOfASync()
{
    // More new cards than one fetch takes, so that the server can go between two fetches.
    const int fresh = 150;
    QList<QByteArray> cards;
    for (int i = 0; i < fresh; ++i)
        cards.append(numberedCard(m_next + i));
    QVERIFY(m_server.addCards(bookPath, cards));
    m_next += fresh;
    // A copy of the map, which stays as it is while the monitor's set grows.
    const QMap<QString, AbstractContact::Ptr> before = m_monitor->contacts();

    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    int arrived = 0;
    const QMetaObject::Connection stopper = connect(m_monitor.data(), &AllContactsMonitor::contactAdded, this, [&] {
        // Stops the server at the first arrival; the cards of the same fetch that follow just
        // count on.
        if (++arrived == 1)
            m_server.stop();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("can't be reached")));
    const QStringList failures = syncAccounts();
    // The lambda refers to local variables, so the connection must not outlive this function.
    disconnect(stopper);
    QVERIFY(!failures.isEmpty());
    QVERIFY(failures.first().contains(QLatin1String("can't be reached")));
    // What the cache had is all there; what arrived before the server went is kept.
    QCOMPARE(removed.size(), 0);
    const QMap<QString, AbstractContact::Ptr> during = m_monitor->contacts();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY(during.contains(it.key()));
    // Some of the 150 cards must be missing, or the server stopped too late to interrupt anything.
    QVERIFY(during.size() < before.size() + fresh);

    QVERIFY(m_server.restart());
    QCOMPARE(syncAccounts(), QStringList());
    // The next sync brings exactly the rest: nothing lost, nothing counted twice.
    QCOMPARE(m_monitor->contacts().size(), before.size() + fresh);
    QCOMPARE(removed.size(), 0);
}

void TestCardDavSync::personsModelMergesWithAVCardContact()
{
    // The same human being in the vCard folder and on the server.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/amicorvcard");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QLatin1String("/person7.vcf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(numberedCard(7));
    file.close();

    PersonsModel model;
    if (!model.isInitialized())
        QVERIFY(QSignalSpy(&model, &PersonsModel::modelInitialized).wait(10000));
    const QString vcardUri = QLatin1String("vcard:/") + file.fileName();
    const QString person = PersonManager::instance()->mergeContacts({vcardUri, uriOf(cardPath(7))});
    QVERIFY2(!person.isEmpty(), qPrintable(PersonManager::instance()->errorString()));
    QTRY_VERIFY(model.indexForPersonUri(person).isValid());
    const QModelIndex row = model.indexForPersonUri(person);
    QCOMPARE(model.rowCount(row), 2);
    QCOMPARE(row.data(PersonsModel::FormattedNameRole).toString(), QStringLiteral("Person7 Tester"));
    QVERIFY(!model.indexForPersonUri(uriOf(cardPath(7))).isValid());
}

void TestCardDavSync::certificates_data()
{
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<QString>("pin"); // "server", "other" or empty
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no trust given: refused") << false << QString() << false;
    QTest::newRow("the private authority trusted") << true << QString() << true;
    QTest::newRow("the server's certificate pinned") << false << "server" << true;
    QTest::newRow("another certificate pinned: refused") << false << "other" << false;
}

void TestCardDavSync::certificates()
{
    QFETCH(bool, trustCa);
    QFETCH(QString, pin);
    QFETCH(bool, accepted);
    // Verification is never turned off: a certificate passes through a trusted authority or the user's pin.
    if (!m_tlsServer) {
        m_tlsServer = std::make_unique<RadicaleServer>();
        QVERIFY(m_tlsServer->start(true));
    }
    CardDavAccount account(m_tlsServer->url(), QString::fromLatin1(RadicaleServer::userName));
    if (trustCa)
        account.setCaFile(m_tlsServer->caFile());
    const QList<QSslCertificate> certificate = QSslCertificate::fromPath(pin == QLatin1String("other") ? m_tlsServer->caFile() : m_tlsServer->certificateFile());
    QCOMPARE(certificate.size(), 1);
    if (!pin.isEmpty())
        account.setTrustedFingerprint(QString::fromLatin1(certificate.constFirst().digest(QCryptographicHash::Sha256).toHex(':')));
    auto *job = new CardDavDiscoveryJob(account, QString::fromLatin1(RadicaleServer::password));
    QSignalSpy done(job, &VxJob::result);
    job->start();
    QVERIFY(done.wait(10000));
    if (accepted) {
        // Through to the server, which has no address book for the user yet.
        QCOMPARE(job->error(), int(CardDavDiscoveryJob::NoAddressBook));
    } else {
        QCOMPARE(job->error(), int(CardDavDiscoveryJob::ServerError));
        QVERIFY2(job->errorString().contains(QLatin1String("certificate")), qPrintable(job->errorString()));
    }
}

void TestCardDavSync::bookDeletedOnTheServer_data()
{
    QTest::addColumn<bool>("behindTheServersBack"); // its folder removed from the storage; else a WebDAV DELETE
    QTest::newRow("deleted through WebDAV") << false;
    QTest::newRow("its folder removed from the storage") << true;
}

void TestCardDavSync::bookDeletedOnTheServer()
{
    QFETCH(bool, behindTheServersBack);
    // A book made on the server comes with "account sync", and goes with it once deleted there.
    const QString path = QStringLiteral("/alice/short-lived-%1/").arg(behindTheServersBack ? QLatin1String("storage") : QLatin1String("webdav"));
    const QString card = path + QStringLiteral("card.vcf");
    QVERIFY(m_server.makeAddressBook(path));
    QVERIFY(m_server.putCard(card, makeCard(QStringLiteral("short-lived"), QStringLiteral("Short"), QStringLiteral("Lived"))));
    QCOMPARE(syncAccounts(true), QStringList());
    QVERIFY(CardDavAccounts::account(m_account.id()).addressBooks().contains(m_server.url(path)));
    QVERIFY(contact(card));

    if (behindTheServersBack)
        QVERIFY(QDir(m_server.storageFolder(path)).removeRecursively());
    else
        QCOMPARE(m_server.request("DELETE", path), 200);
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("%1 is no longer listed .*; it is removed with its cards")
                                                              .arg(QRegularExpression::escape(path))));
    const QStringList failures = syncAccounts(true);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(QLatin1String("removed with its cards")), qPrintable(failures.first()));
    QTRY_VERIFY(!CardDavAccounts::account(m_account.id()).addressBooks().contains(m_server.url(path)));
    QCOMPARE(removed.size(), 1);
    QVERIFY(!contact(card));
    // The other books sync on, and the next sync has nothing to say.
    QVERIFY(contact(cardPath(7)));
    QCOMPARE(syncAccounts(true), QStringList());
}

void TestCardDavSync::bookAddedByItsOwnUrl()
{
    // An account of one book, added by the book's own URL: no listing speaks for it, so it
    // stays while it answers, and the account that lists its home leaves it alone.
    const QString path = QStringLiteral("/alice/solo/");
    const QString card = path + QStringLiteral("card.vcf");
    QVERIFY(m_server.makeAddressBook(path));
    QVERIFY(m_server.putCard(card, makeCard(QStringLiteral("solo"), QStringLiteral("Solo"), QStringLiteral("Book"))));
    auto *discovery = new CardDavDiscoveryJob(m_server.url(path), QString::fromLatin1(RadicaleServer::userName),
                                              QString::fromLatin1(RadicaleServer::password));
    QSignalSpy discovered(discovery, &VxJob::result);
    discovery->start();
    QVERIFY(discovered.wait(10000));
    const CardDavAccount solo = discovery->account();
    QCOMPARE(solo.addressBooks(), QList<QUrl>{m_server.url(path)});
    QVERIFY(CardDavAccounts::addAccount(solo));
    CardDavAccounts::setPassword(solo.id(), QString::fromLatin1(RadicaleServer::password));
    const QString uri = solo.contactUriPrefix() + card;

    for (int round = 0; round < 2; ++round) {
        QCOMPARE(syncAccounts(true), QStringList());
        QVERIFY(m_monitor->contacts().contains(uri));
        QVERIFY(!contact(card)); // listed once, under the account that syncs it
        QCOMPARE(CardDavAccounts::account(solo.id()).addressBooks(), QList<QUrl>{m_server.url(path)});
        QVERIFY(!CardDavAccounts::account(m_account.id()).addressBooks().contains(m_server.url(path)));
    }

    // Gone from the server, it answers 404 and goes.
    QCOMPARE(m_server.request("DELETE", path), 200);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("%1 is gone from the server \\(404\\)").arg(QRegularExpression::escape(path))));
    const QStringList failures = syncAccounts(true);
    QCOMPARE(failures.size(), 1);
    QTRY_VERIFY(CardDavAccounts::account(solo.id()).addressBooks().isEmpty());
    QVERIFY(!m_monitor->contacts().contains(uri));
    QVERIFY(CardDavAccounts::removeAccount(solo.id()));
}

void TestCardDavSync::removingTheAccountRemovesItsContacts()
{
    QSignalSpy removed(m_monitor.data(), &AllContactsMonitor::contactRemoved);
    const int cards = m_monitor->contacts().size();
    QVERIFY(CardDavAccounts::removeAccount(m_account.id()));
    // Checked without waiting: the signals have to come before removeAccount() returns.
    QCOMPARE(removed.size(), cards);
    QVERIFY(m_monitor->contacts().isEmpty());
    QVERIFY(CardDavAccounts::accounts().isEmpty());
    QVERIFY(!QDir(CardDavCache::rootFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    // The account is gone, so removing it again reports false.
    QVERIFY(!CardDavAccounts::removeAccount(m_account.id()));
}

// No GUI is needed, but the signal waits need the event loop of the core application made here.
QTEST_GUILESS_MAIN(TestCardDavSync)
#include "tst_carddavsync.moc"
