// SPDX-License-Identifier: LGPL-2.1-or-later
// Account passwords in a secret store: kept, read back by a sync and dropped with the
// account, through a real one (gnome-keyring on a private session bus of the test's
// own, with its own home), and an account that stays while a store keeps its password.

#include "syncaccounts.h"

#include <carddavaccounts.h>
#include <carddavcache_p.h>
#include <carddavsecretstore_p.h>

#include <datahome.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDirIterator>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusError>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace Amicor;

namespace
{
/*
    A session bus and a secret service of the test's own: dbus-daemon on a socket in a
    temporary folder, gnome-keyring-daemon unlocked with a password of the test's, both
    with a home of their own, and both killed with the test's process, however it ends.
    The test's DBUS_SESSION_BUS_ADDRESS points at that bus, never at the user's, from
    start() on, whether the service starts or not.
*/
class SecretService
{
public:
    ~SecretService()
    {
        for (QProcess *process : {&m_keyring, &m_bus}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    //! Starts both; empty when the secret service answers, else why the test is skipped.
    QString start()
    {
        // Never the user's bus, not even when the service can't start here: read by QtDBus at its first use, after this.
        const QString address = QLatin1String("unix:path=") + m_dir.filePath(QStringLiteral("bus"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
        for (const char *program : {"dbus-daemon", "gnome-keyring-daemon"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return QStringLiteral("%1 is not installed (Debian packages \"dbus-daemon\" and \"gnome-keyring\"): no secret service to test against")
                    .arg(QString::fromLatin1(program));
        }
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder for the secret service");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = m_dir.filePath(QString::fromLatin1(folder).toLower());
            if (!QDir().mkpath(path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                return QStringLiteral("cannot make the folder %1").arg(path);
            environment.insert(QString::fromLatin1(folder), path);
        }
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

        for (QProcess *process : {&m_bus, &m_keyring}) {
            process->setProcessEnvironment(environment);
            // Their chatter would read as the test's; kept for the reason of a skip.
            process->setStandardErrorFile(m_dir.filePath(QStringLiteral("errors.log")), QIODevice::Append);
            process->setChildProcessModifier([] {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            });
        }
        // The daemon prints its address once it listens.
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--address=") + address, QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(10000))
            return QStringLiteral("dbus-daemon did not start: %1 %2").arg(m_bus.errorString(), errors());
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(5000))
            return QStringLiteral("gnome-keyring-daemon did not start: %1 %2").arg(m_keyring.errorString(), errors());
        // --unlock reads the keyring's password from standard input, up to its end.
        m_keyring.write("the test's keyring password");
        m_keyring.closeWriteChannel();

        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return QStringLiteral("cannot connect to the test's session bus: %1").arg(bus.lastError().message());
        QDeadlineTimer deadline(10000);
        while (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
            if (deadline.hasExpired() || m_keyring.state() != QProcess::Running)
                return QStringLiteral("gnome-keyring-daemon gave no secret service on the test's bus %1").arg(errors());
            QTest::qWait(50);
        }
        return {};
    }

    //! Where the keyring keeps its files.
    QString folder() const { return m_dir.path(); }

private:
    QString errors() const
    {
        QFile log(m_dir.filePath(QStringLiteral("errors.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(500)).simplified() : QString();
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
};

// A store that refuses to drop a password until told otherwise, and keeps what it is given.
class StubbornStore : public CardDavSecretStore
{
public:
    bool isAvailable() const override { return true; }
    void read(const QString &accountId, QObject *, const ReadDone &done) override
    {
        done(passwords.value(accountId), passwords.contains(accountId) ? QString() : QStringLiteral("none stored"));
    }
    void write(const QString &accountId, const QString &password, QObject *, const Done &done) override
    {
        passwords.insert(accountId, password);
        done(QString());
    }
    void remove(const QString &accountId, QObject *, const Done &done) override
    {
        if (!refusal.isEmpty())
            return done(refusal);
        passwords.remove(accountId);
        done(QString());
    }

    QString refusal = QStringLiteral("the collection is locked");
    QHash<QString, QString> passwords;
};

// What the store answers for \a accountId, waited for.
QPair<QString, QString> readBack(const QString &accountId)
{
    QEventLoop loop;
    QPair<QString, QString> answer;
    bool answered = false;
    CardDavSecretStore::instance()->read(accountId, &loop, [&](const QString &password, const QString &error) {
        answer = {password, error};
        answered = true;
        loop.quit();
    });
    if (!answered) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return answer;
}

// Answers every request with an empty sync report and keeps the Authorization headers it was sent.
class CredentialsRecorder : public QTcpServer
{
public:
    CredentialsRecorder()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QList<QByteArray> authorizations;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)")).match(QString::fromLatin1(buffer.left(headEnd)));
        if (headEnd < 0 || buffer.size() < headEnd + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0))
            return;
        const QRegularExpressionMatch authorization =
            QRegularExpression(QStringLiteral("(?im)^authorization: *([^\\r\\n]*)")).match(QString::fromLatin1(buffer.left(headEnd)));
        authorizations.append(authorization.captured(1).toLatin1());
        m_buffers.remove(socket);
        const QByteArray body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t1</d:sync-token></d:multistatus>";
        socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket *, QByteArray> m_buffers;
};
}

class TestCardDavSecretStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_serviceMissing = m_service.start();
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }

    void cleanup()
    {
        CardDavSecretStore::setInstance(nullptr);
        const QList<CardDavAccount> accounts = CardDavAccounts::accounts();
        for (const CardDavAccount &account : accounts)
            QVERIFY(CardDavAccounts::removeAccount(account.id()));
    }

    // The password goes to the store, a sync without one in the process reads it from
    // there, and removing the account drops it; no file holds it in the clear.
    void keptReadAndDroppedWithTheAccount()
    {
        if (!m_serviceMissing.isEmpty())
            QSKIP(qPrintable(m_serviceMissing));
        QVERIFY(CardDavAccounts::isSecretStoreAvailable());
        const CardDavAccount account = addAccount(QStringLiteral("bob"));
        const QString password = QStringLiteral("kept-in-the-keyring-%1").arg(QCoreApplication::applicationPid());
        QEventLoop written;
        QString writeError = QStringLiteral("no answer");
        CardDavSecretStore::instance()->write(account.id(), password, &written, [&](const QString &error) {
            writeError = error;
            written.quit();
        });
        if (writeError == QLatin1String("no answer"))
            written.exec();
        QCOMPARE(writeError, QString());

        QVERIFY(!CardDavAccounts::hasPassword(account.id()));
        m_server.authorizations.clear();
        QCOMPARE(syncAccounts(), QStringList());
        QCOMPARE(m_server.authorizations.value(0), "Basic " + QStringLiteral("bob:%1").arg(password).toUtf8().toBase64());

        // Given in the process and remembered: the store holds the new one.
        const QString changed = password + QLatin1String("-changed");
        CardDavAccounts::setPassword(account.id(), changed, CardDavAccounts::RememberInSecretStore);
        QTRY_COMPARE(readBack(account.id()).first, changed);
        for (const QString &folder : {m_service.folder(), m_home.path()}) {
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (file.open(QIODevice::ReadOnly))
                    QVERIFY2(!file.readAll().contains(changed.toUtf8()), qPrintable(file.fileName()));
            }
        }

        QString why;
        QVERIFY2(CardDavAccounts::removeAccount(account.id(), &why), qPrintable(why));
        const QPair<QString, QString> after = readBack(account.id());
        QCOMPARE(after.first, QString());
        QVERIFY(!after.second.isEmpty());
    }

    // A store that keeps the password keeps the account: removeAccount() fails and says
    // why, and removing it again once the store lets go finishes the job.
    void accountStaysWhileTheStoreKeepsThePassword()
    {
        auto stubborn = std::make_unique<StubbornStore>();
        StubbornStore *store = stubborn.get();
        CardDavSecretStore::setInstance(std::move(stubborn));
        const CardDavAccount account = addAccount(QStringLiteral("carol"));
        CardDavAccounts::setPassword(account.id(), QStringLiteral("carols"), CardDavAccounts::RememberInSecretStore);
        QCOMPARE(store->passwords.value(account.id()), QStringLiteral("carols"));
        QCOMPARE(syncAccounts(), QStringList()); // a cache of its own
        const QString cacheFolder = CardDavCache::rootFolder();
        QVERIFY(!QDir(cacheFolder).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));

        QString why;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept the password .*the collection is locked")));
        QVERIFY(!CardDavAccounts::removeAccount(account.id(), &why));
        QVERIFY2(why.contains(QLatin1String("kept the password")) && why.contains(QLatin1String("the collection is locked")), qPrintable(why));
        QVERIFY(CardDavAccounts::account(account.id()).isValid());
        QVERIFY(!QDir(cacheFolder).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
        QVERIFY(store->passwords.contains(account.id()));

        store->refusal.clear();
        QVERIFY2(CardDavAccounts::removeAccount(account.id(), &why), qPrintable(why));
        QVERIFY(!CardDavAccounts::account(account.id()).isValid());
        QVERIFY(!store->passwords.contains(account.id()));
        QVERIFY(QDir(cacheFolder).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
    }

private:
    CardDavAccount addAccount(const QString &user)
    {
        CardDavAccount account(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())), user);
        account.setAddressBooks({QUrl(QStringLiteral("http://127.0.0.1:%1/%2/book/").arg(m_server.serverPort()).arg(user))});
        if (!CardDavAccounts::addAccount(account))
            qFatal("cannot add the account");
        return account;
    }

    DataHome m_home;
    SecretService m_service;
    QString m_serviceMissing;
    CredentialsRecorder m_server;
};

QTEST_GUILESS_MAIN(TestCardDavSecretStore)
#include "tst_carddavsecretstore.moc"
