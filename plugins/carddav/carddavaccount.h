// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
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

    //! The contact URI prefix of this account: "carddav://" + id().
    QString contactUriPrefix() const;

    //! True when both name the same server, user and address books.
    bool operator==(const CardDavAccount &other) const;
    //! The opposite of operator==().
    bool operator!=(const CardDavAccount &other) const { return !(*this == other); }

private:
    QSharedDataPointer<CardDavAccountPrivate> d;
};
} // namespace Amicor

Q_DECLARE_METATYPE(Amicor::CardDavAccount)
