// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>

/*!
    A radicale server of the test's own on 127.0.0.1 with a free port, a temporary
    storage folder and one user; plain HTTP, or HTTPS with a certificate of a private
    authority made for the run (caFile()), which nobody else vouches for. The server is
    killed with the test's process, however that ends.
    The server side of the tests' changes goes through plain HTTP requests made here.
*/
class RadicaleServer
{
public:
    static constexpr const char *userName = "alice";
    static constexpr const char *password = "wonderland";

    //! Empty when radicale can be started; otherwise the reason to skip.
    static QString missing();

    ~RadicaleServer();

    //! Starts the server and waits until it answers; false, with a warning, if it does not.
    [[nodiscard]] bool start(bool tls = false);
    void stop();
    //! Starts it again on the same port and storage.
    [[nodiscard]] bool restart();
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    //! With TLS: the private authority's certificate, and the server's.
    QString caFile() const;
    QString certificateFile() const;

    //! The server's root URL.
    QUrl url() const { return m_url; }
    //! \a path on the server.
    QUrl url(const QString &path) const;
    //! The folder in the server's storage that holds the collection \a path, to change behind the server's back.
    QString storageFolder(const QString &path) const;

    //! Sends \a verb with \a body to \a path as the user (or with \a userPassword); the status, 0 without answer.
    int request(const QByteArray &verb, const QString &path, const QByteArray &body = {}, QByteArray *answer = nullptr,
                const QList<QPair<QByteArray, QByteArray>> &headers = {}, const QString &userPassword = QString());

    [[nodiscard]] bool makeAddressBook(const QString &path);
    /*!
        Adds \a cards to the address book \a path in one request, making the book if it is
        missing: radicale takes a whole book in one PUT and names each card by its UID.
        The book's cards are read first and sent back unchanged with the new ones.
    */
    [[nodiscard]] bool addCards(const QString &path, const QList<QByteArray> &cards);
    //! Stores \a card at \a path; true for 201 or 204.
    [[nodiscard]] bool putCard(const QString &path, const QByteArray &card);
    QByteArray getCard(const QString &path, int *status = nullptr);

private:
    bool waitUntilAnswering();

    QTemporaryDir m_dir;
    QProcess m_process;
    QStringList m_arguments;
    QUrl m_url;
    QNetworkAccessManager m_network;
};

//! A vCard 3.0 of \a uid with the name \a given \a family and \a email.
QByteArray makeCard(const QString &uid, const QString &given, const QString &family, const QString &email = QString());
