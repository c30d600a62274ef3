// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

namespace Amicor
{
class CardDavAccountPrivate;

/*!
    One CardDAV account: a server, a user name and the address books synced from it.
    A value, implicitly shared. It holds no password: passwords are handed to
    CardDavAccounts::setPassword() or kept by the desktop's secret store.

    The identifier is made from the server URL and the user name, so the same account
    added twice is the same account; it is the host part of the account's contact URIs
    ("carddav://" + id + the card's path on the server).
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavAccount
{
    Q_GADGET
    //! See id().
    Q_PROPERTY(QString id READ id)
    //! See serverUrl().
    Q_PROPERTY(QUrl serverUrl READ serverUrl)
    //! See userName().
    Q_PROPERTY(QString userName READ userName)
    //! See addressBooks().
    Q_PROPERTY(QList<QUrl> addressBooks READ addressBooks)
    //! See defaultAddressBook().
    Q_PROPERTY(QUrl defaultAddressBook READ defaultAddressBook)
    //! See caFile().
    Q_PROPERTY(QString caFile READ caFile)
    //! See trustedFingerprint().
    Q_PROPERTY(QString trustedFingerprint READ trustedFingerprint)
    //! See passwordCommand().
    Q_PROPERTY(QStringList passwordCommand READ passwordCommand)
public:
    //! An invalid account.
    CardDavAccount();
    //! The account of \a userName on \a serverUrl, with no address book yet.
    CardDavAccount(const QUrl &serverUrl, const QString &userName);
    //! A copy of \a other (cheap: the value is shared).
    CardDavAccount(const CardDavAccount &other);
    //! Makes this account \a other.
    CardDavAccount &operator=(const CardDavAccount &other);
    ~CardDavAccount();

    //! True when the server URL is an http or https URL with a host and a user name is set.
    bool isValid() const;
    //! The identifier, made from the server URL and the user name; empty for an invalid account.
    QString id() const;
    //! The URL the account was added with.
    QUrl serverUrl() const;
    //! The user name sent to the server.
    QString userName() const;

    //! The address books to sync, each a collection URL on the server's host.
    QList<QUrl> addressBooks() const;
    //! Replaces the address books to sync by \a addressBooks.
    void setAddressBooks(const QList<QUrl> &addressBooks);

    //! The address book new contacts go to: the one set, while it is one of addressBooks(), else the first.
    QUrl defaultAddressBook() const;
    //! Makes \a addressBook the one new contacts go to.
    void setDefaultAddressBook(const QUrl &addressBook);

    /*!
        A file of PEM certificates of authorities that the account trusts besides the
        system's, for a server with a private CA; empty for none. Verification stays on.
    */
    QString caFile() const;
    //! Sets the file of authorities to trust beside the system's; empty for none.
    void setCaFile(const QString &caFile);

    /*!
        The SHA-256 fingerprint (hex, colons allowed) of a server certificate the user
        confirmed, for a self-signed server: that certificate, and no other, passes.
    */
    QString trustedFingerprint() const;
    //! Pins the server certificate of SHA-256 \a fingerprint; empty for none.
    void setTrustedFingerprint(const QString &fingerprint);

    /*!
        A program and its arguments that print the password on their standard output,
        for machines without a secret store (for example {"pass", "show", "dav"}); run
        without a shell, its output never logged. Empty for none.
    */
    QStringList passwordCommand() const;
    //! Sets the program and arguments that print the password; empty for none.
    void setPasswordCommand(const QStringList &command);

    //! The contact URI prefix of this account: "carddav://" + id().
    QString contactUriPrefix() const;

    //! True when both name the same server, user, address books and settings.
    bool operator==(const CardDavAccount &other) const;
    //! The opposite of operator==().
    bool operator!=(const CardDavAccount &other) const { return !(*this == other); }

private:
    QSharedDataPointer<CardDavAccountPrivate> d;
};
} // namespace Amicor

Q_DECLARE_METATYPE(Amicor::CardDavAccount)
