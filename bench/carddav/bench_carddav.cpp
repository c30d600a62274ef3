// SPDX-License-Identifier: LGPL-2.1-or-later
// Times the CardDAV source against a radicale server on the loopback address holding the
// generated cards of the load benchmark, with baselines taken in the same process on the
// same server:
//   - the first sync (listing, fetching, caching and making every contact of an empty
//     cache) against the same requests (an empty-token sync report, then multiget in the
//     plug-in's batches) sent over a plain POSIX socket, the answers read and dropped:
//     what the server itself costs;
//   - an incremental sync after 1% of the cards changed on the server, against the same
//     delta report and multiget over the socket;
//   - the start from the cache, twice: the first after the syncs (a new all-contacts
//     monitor whose index records of the cards just fetched hold only by their text: every
//     cached card is read, none parsed) and the next (the index holds by the files'
//     stamps: no card is read), each against the vCard source's monitor loading the same
//     cards from a folder, with its own index.
// The first round is a warm-up.

#include <benchsupport.h>
#include <cardgenerator.h>
#include <datahome.h>
#include <radicaleserver.h>

#include <carddavaccounts.h>
#include <carddavdiscoveryjob.h>
#include <carddavsyncjob.h>

#include <allcontactsmonitor.h>
#include <basepersonsdatasource.h>
#include <personpluginmanager.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextStream>
#include <QtCore/QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace AmicorBench;
using namespace Amicor;

namespace
{
constexpr int batch = 100; // the plug-in's multiget batch

const QString bookPath = QStringLiteral("/alice/bench/");

// One HTTP/1.0 exchange over a plain socket: the whole answer, read until the server closes.
QByteArray exchange(quint16 port, const QByteArray &verb, const QString &path, const QByteArray &body)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray credentials = QByteArray(RadicaleServer::userName) + ':' + RadicaleServer::password;
        const QByteArray request = verb + ' ' + path.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
            + credentials.toBase64()
            + "\r\nDepth: 1\r\nContent-Type: application/xml\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\n\r\n" + body;
        for (qsizetype sent = 0; sent < request.size();) {
            const ssize_t n = ::write(fd, request.constData() + sent, size_t(request.size() - sent));
            if (n <= 0)
                break;
            sent += n;
        }
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            answer.append(buffer, n);
    }
    ::close(fd);
    return answer;
}

QByteArray syncReport(const QByteArray &token)
{
    return "<?xml version=\"1.0\"?><d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>" + token
        + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
}

QByteArray multiget(const QStringList &hrefs)
{
    QByteArray body = "<?xml version=\"1.0\"?><c:addressbook-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
                      "<d:prop><d:getetag/><c:address-data/></d:prop>";
    for (const QString &href : hrefs)
        body += "<d:href>" + href.toUtf8() + "</d:href>";
    return body + "</c:addressbook-multiget>";
}

// The floor's sync: the report from \a token, then every listed card in batches; the new
// token. \a bytes counts what the server sent.
QByteArray floorSync(quint16 port, const QByteArray &token, qint64 *bytes)
{
    const QByteArray answer = exchange(port, "REPORT", bookPath, syncReport(token));
    *bytes = answer.size();
    const QString listing = QString::fromUtf8(answer);
    QStringList hrefs;
    static const QRegularExpression href(QStringLiteral("<href>([^<]+\\.vcf)</href>"));
    for (auto it = href.globalMatch(listing); it.hasNext();)
        hrefs.append(it.next().captured(1));
    for (qsizetype i = 0; i < hrefs.size(); i += batch)
        *bytes += exchange(port, "REPORT", bookPath, multiget(hrefs.mid(i, batch))).size();
    static const QRegularExpression tokenPattern(QStringLiteral("<sync-token>([^<]+)</sync-token>"));
    return tokenPattern.match(listing).captured(1).toUtf8();
}

double timeSync()
{
    QElapsedTimer timer;
    timer.start();
    auto *job = new CardDavSyncJob;
    QStringList failures;
    QObject::connect(job, &VxJob::result, [&] { failures = job->failures(); });
    job->start();
    if (!waitFor(job, &VxJob::finished, 600000) || !failures.isEmpty())
        qWarning() << "the sync failed" << failures;
    return msecsSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    prepareEnvironment();
    DataHome home;
    if (!home.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments(), {5000});
    QTextStream err(stderr);
    if (const QString missing = RadicaleServer::missing(); !missing.isEmpty()) {
        err << missing << Qt::endl;
        return 1;
    }

    for (const int size : options.sizes) {
        CardGenerator::Options generatorOptions;
        generatorOptions.count = size;
        const CardGenerator generator(generatorOptions);
        const QString tree = generator.cachedTree(options.cacheFolder);
        if (tree.isEmpty() || !home.useCards(tree))
            return 1;

        RadicaleServer server;
        if (!server.start())
            return 1;
        err << "uploading " << size << " cards to radicale" << Qt::endl;
        QByteArray all;
        for (int i = 0; i < size; ++i)
            all += generator.card(i);
        if (!server.putCard(bookPath, all))
            return 1;
        const quint16 port = quint16(server.url().port());

        CardDavAccount account(server.url(), QString::fromLatin1(RadicaleServer::userName));
        account.setAddressBooks({server.url(bookPath)});
        // The change of each round: 1% of the cards get a new note.
        const int changes = qMax(1, size / 100);
        QList<double> first, firstFloor, incremental, incrementalFloor, cacheStartAfterSync, cacheStart, folderStart;
        for (int round = 0; round <= options.runs; ++round) {
            // First sync: an empty cache, with a monitor to fill as an application has.
            if (!CardDavAccounts::removeAccount(account.id()) && round > 0)
                return 1;
            if (!CardDavAccounts::addAccount(account))
                return 1;
            CardDavAccounts::setPassword(account.id(), QString::fromLatin1(RadicaleServer::password));
            QSharedPointer<AllContactsMonitor> monitor =
                PersonPluginManager::dataSource(QStringLiteral("carddav"))->allContactsMonitor();
            QElapsedTimer timer;
            timer.start();
            qint64 bytes = 0;
            const QByteArray token = floorSync(port, QByteArray(), &bytes);
            const double floor = msecsSince(timer);
            const double sync = timeSync();
            if (monitor->contacts().size() != size)
                qWarning("the first sync gave %d contacts for %d cards", int(monitor->contacts().size()), size);

            // Incremental: the same change for both, made before either looks.
            for (int i = 0; i < changes; ++i) {
                QByteArray card = generator.card(i * 100 % size);
                card.replace("END:VCARD", QByteArray("NOTE:round " + QByteArray::number(round) + "\r\nEND:VCARD"));
                static const QRegularExpression uidLine(QStringLiteral("UID:([^\r]+)"));
                const QString uid = uidLine.match(QString::fromUtf8(card)).captured(1);
                if (!server.putCard(bookPath + uid + QLatin1String(".vcf"), card))
                    return 1;
            }
            timer.restart();
            qint64 deltaBytes = 0;
            floorSync(port, token, &deltaBytes);
            const double deltaFloor = msecsSince(timer);
            const double delta = timeSync();

            // Start from the cache, against the same cards from the vCard folder. A stamp
            // taken within two seconds of a file's change is not trusted by a later start
            // (see VCardFileStamp): as a user's next start, this one comes later than that.
            monitor.reset();
            QThread::msleep(2100);
            const auto startFromCache = [size] {
                QElapsedTimer timer;
                timer.start();
                const QSharedPointer<AllContactsMonitor> monitor =
                    PersonPluginManager::dataSource(QStringLiteral("carddav"))->allContactsMonitor();
                const double time = msecsSince(timer);
                if (monitor->contacts().size() != size)
                    qWarning("the cache gave %d contacts for %d cards", int(monitor->contacts().size()), size);
                return time;
            };
            const double afterSync = startFromCache();
            const double fromCache = startFromCache();
            timer.restart();
            QSharedPointer<AllContactsMonitor> folder = PersonPluginManager::dataSource(QStringLiteral("vcard"))->allContactsMonitor();
            const double fromFolder = msecsSince(timer);
            folder.reset();
            if (round == 0)
                continue;
            first.append(sync);
            firstFloor.append(floor);
            incremental.append(delta);
            incrementalFloor.append(deltaFloor);
            cacheStartAfterSync.append(afterSync);
            cacheStart.append(fromCache);
            folderStart.append(fromFolder);
            err << "round " << round << ": first sync " << sync << " ms (floor " << floor << ", " << bytes / 1024
                << " KiB answered), incremental " << delta
 << " ms (floor " << deltaFloor << ", " << deltaBytes / 1024 << " KiB), from cache " << afterSync << " ms after the syncs, then "
                << fromCache << " ms (vCard folder " << fromFolder << ")" << Qt::endl;
        }
        reportRatio(QStringLiteral("CardDAV first sync"), size, median(first), QStringLiteral("floor: same requests, POSIX socket"),
                    median(firstFloor), 2);
        reportRatio(QStringLiteral("CardDAV incremental sync (1%)"), size, median(incremental),
                    QStringLiteral("floor: same requests, POSIX socket"), median(incrementalFloor), 2);
        reportRatio(QStringLiteral("CardDAV start from cache, first after a sync"), size, median(cacheStartAfterSync),
                    QStringLiteral("vCard folder load"), median(folderStart), 0);
        reportRatio(QStringLiteral("CardDAV start from cache"), size, median(cacheStart), QStringLiteral("vCard folder load"),
                    median(folderStart), 1.5);
    }
    return 0;
}
