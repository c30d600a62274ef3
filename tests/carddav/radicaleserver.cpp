// SPDX-License-Identifier: LGPL-2.1-or-later
#include "radicaleserver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <csignal>
#include <sys/prctl.h>

// Runs a Radicale CardDAV server as a child process on a loopback port and talks to it over
// blocking HTTP requests. start() lays out users, storage and, for TLS, certificates under m_dir,
// fills m_arguments and m_url, and hands over to restart(), which launches the process and waits
// for its port. The card helpers all go through request(), which needs the m_url set by start().
// stop() ends only the process, so restart() brings the server back with the same port, users and
// stored collections.
QString RadicaleServer::missing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty())
        return QStringLiteral("radicale is not installed (Debian package \"radicale\"): no CardDAV server to test against");
    return {};
}

RadicaleServer::~RadicaleServer()
{
    stop();
}

// The file is there only after start(true) has run openssl; without TLS the path names nothing.
QString RadicaleServer::caFile() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

QString RadicaleServer::certificateFile() const
{
    return m_dir.filePath(QStringLiteral("cert.pem"));
}

QUrl RadicaleServer::url(const QString &path) const
{
    QUrl url = m_url;
    // The path replaces the "/" of m_url and must itself begin with a slash, or the URL becomes
    // invalid. It is taken as decoded text: a "%20" in it would be encoded once more.
    url.setPath(path);
    return url;
}

QString RadicaleServer::storageFolder(const QString &path) const
{
    // The path is appended as it is, so it needs its leading slash: "/a/b" gives
    // "collections/collection-root/a/b". The first part has to match the storage folder that
    // start() passes to the server.
    return m_dir.filePath(QStringLiteral("collections/collection-root") + path);
}

bool RadicaleServer::start(bool tls)
{
    const QString dir = m_dir.path();
    QFile users(dir + QLatin1String("/users"));
    if (!users.open(QIODevice::WriteOnly))
        return false;
    users.write(QByteArray(userName) + ':' + password + '\n');
    // Closing flushes the line to disk before the server is launched and reads it.
    users.close();

    // A free port: the system picks one for a listener that is closed at once.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return false;
    // Read before close(), after which the port would be reported as 0.
    const quint16 port = probe.serverPort();
    probe.close();

    // No configuration file: the system's (/etc/radicale/config) must not change the test.
    m_arguments = {QStringLiteral("--config"), QString(),
                   QStringLiteral("--server-hosts"), QStringLiteral("127.0.0.1:%1").arg(port),
                   QStringLiteral("--auth-type"), QStringLiteral("htpasswd"),
                   QStringLiteral("--auth-htpasswd-filename"), users.fileName(),
                   QStringLiteral("--auth-htpasswd-encryption"), QStringLiteral("plain"),
                   QStringLiteral("--auth-delay"), QStringLiteral("0"),
                   QStringLiteral("--rights-type"), QStringLiteral("owner_only"),
                   QStringLiteral("--storage-filesystem-folder"), dir + QLatin1String("/collections"),
                   QStringLiteral("--logging-level"), QStringLiteral("critical")};
    if (tls) {
        // A private authority of this run, and the server's certificate signed by it.
        const auto openssl = [&dir](const QStringList &arguments) {
            QProcess process;
            // The relative names in the calls below (ca.key, server.csr and so on) all resolve in
            // this folder.
            process.setWorkingDirectory(dir);
            // openssl reports errors on stderr; merged, they are part of what readAll() gives the
            // warning.
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(QStringLiteral("openssl"), arguments);
            if (!process.waitForFinished(30000) || process.exitCode() != 0) {
                qWarning("openssl failed: %s", process.readAll().constData());
                return false;
            }
            return true;
        };
        QFile extensions(dir + QLatin1String("/server.ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        // Clients match an address against the subjectAltName, so the common name alone would not
        // do for 127.0.0.1.
        extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        extensions.close();
        // With -nodes the keys are written without a passphrase, so neither the signing step nor
        // the server stops to ask for one.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // The order matters: the authority's key and certificate, then the server's key and
        // request, then the signing, which reads the files of both. The first failure skips the
        // rest.
        if (!openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                     + QStringList{QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=Amicor test CA"),
                                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                   QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
                                   QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem")})
            || !openssl(QStringList{QStringLiteral("req")} + ec
                        + QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), QStringLiteral("key.pem"),
                                      QStringLiteral("-out"), QStringLiteral("server.csr")})
            || !openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                         QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                         QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-extfile"),
                         QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("cert.pem")}))
            return false;
        m_arguments += {QStringLiteral("--ssl"), QStringLiteral("True"), QStringLiteral("--certificate"), dir + QLatin1String("/cert.pem"),
                        QStringLiteral("--key"), dir + QLatin1String("/key.pem")};
    }
    m_url = QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port));
    return restart();
}

bool RadicaleServer::restart()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server dies with the test, even when the test is killed at its time-out.
    m_process.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    // The death signal set in the child outlasts the exec. It is tied to the thread that starts
    // the process, so that thread has to live as long as the server is needed.
    m_process.start(QStringLiteral("radicale"), m_arguments);
    if (!m_process.waitForStarted(5000)) {
        qWarning("radicale did not start");
        return false;
    }
    return waitUntilAnswering();
}

bool RadicaleServer::waitUntilAnswering()
{
    // An accepted TCP connection counts as an answer; no HTTP or TLS is spoken. Each pass waits up
    // to 200 ms for the connection and then sleeps 50 ms, so a port that refuses at once is not
    // polled in a busy loop.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_url.port()));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    qWarning("radicale does not answer");
    return false;
}

void RadicaleServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, so that the server can shut down in order; SIGKILL follows after five
    // seconds. The call can thus block for about seven seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

int RadicaleServer::request(const QByteArray &verb, const QString &path, const QByteArray &body, QByteArray *answer,
                            const QList<QPair<QByteArray, QByteArray>> &headers, const QString &userPassword)
{
    QNetworkRequest request(url(path));
    // An empty userPassword stands for the default one, so a request with a really empty password
    // can't be made here.
    const QString secret = userPassword.isEmpty() ? QString::fromLatin1(password) : userPassword;
    const QByteArray pair = QByteArray(userName) + ':' + secret.toUtf8();
    // Sent with the first request, without waiting for the server to ask for credentials.
    request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    QNetworkReply *reply = m_network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Other events of this thread are delivered while the loop runs, so slots of the test may be
    // called before request() returns.
    loop.exec();
    if (answer)
        *answer = reply->readAll();
    // Without an HTTP response, as when the connection is refused, the attribute is invalid and
    // the status becomes 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

bool RadicaleServer::makeAddressBook(const QString &path)
{
    const QByteArray body = "<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                            "<set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>";
    // Only 201 means the collection was created; a path already in use gives false.
    return request("MKCOL", path, body) == 201;
}

bool RadicaleServer::addCards(const QString &path, const QList<QByteArray> &cards)
{
    QByteArray book;
    const int status = request("GET", path, {}, &book);
    if (status != 200 && status != 404)
        return false;
    // A missing book counts as empty; the text of the error page must not end up before the first
    // card.
    if (status == 404)
        book.clear();
    for (const QByteArray &card : cards)
        book += card;
    // The PUT replaces the whole book, hence the GET before it: two cards stored and one given are
    // sent back as three.
    return putCard(path, book);
}

bool RadicaleServer::putCard(const QString &path, const QByteArray &card)
{
    const int status = request("PUT", path, card, nullptr, {{"Content-Type", "text/vcard"}});
    // 201 answers a new resource, 204 one that was replaced.
    return status == 201 || status == 204;
}

QByteArray RadicaleServer::getCard(const QString &path, int *status)
{
    QByteArray answer;
    const int code = request("GET", path, {}, &answer);
    if (status)
        *status = code;
    // The body of an error answer is dropped; status lets the caller tell a failure from an empty
    // resource.
    return code == 200 ? answer : QByteArray();
}

QByteArray makeCard(const QString &uid, const QString &given, const QString &family, const QString &email)
{
    // N takes the family name first, FN the given name: "Ann" and "Lee" give "FN:Ann Lee" and
    // "N:Lee;Ann;;;". The values go in unescaped, so a semicolon in a name would shift the parts
    // of N.
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid.toUtf8() + "\r\nFN:" + given.toUtf8() + ' ' + family.toUtf8()
        + "\r\nN:" + family.toUtf8() + ';' + given.toUtf8() + ";;;\r\n";
    if (!email.isEmpty())
        card += "EMAIL:" + email.toUtf8() + "\r\n";
    return card + "END:VCARD\r\n";
}
