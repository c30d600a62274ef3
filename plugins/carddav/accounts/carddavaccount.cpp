// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavaccount.h"

#include <QtCore/QCryptographicHash>

namespace Amicor
{
// Holds a CardDAV account's data behind an implicitly shared value: copies share one block until a
// setter on one of them detaches it. The server URL and user name enter through the constructor
// alone, which strips the URL, stores both and then derives the id from them, so the id can't
// drift from its account. The setters just store, and a default address book that is not in the
// list is sorted out when it is read.
class CardDavAccountPrivate : public QSharedData
{
public:
    QUrl serverUrl;
    QString userName;
    QString id;
    QList<QUrl> addressBooks;
    QUrl defaultAddressBook;
    QString caFile;
    QString trustedFingerprint;
    QStringList passwordCommand;
};

CardDavAccount::CardDavAccount()
    : d(new CardDavAccountPrivate)
{
}

CardDavAccount::CardDavAccount(const QUrl &serverUrl, const QString &userName)
    : d(new CardDavAccountPrivate)
{
    d->serverUrl = serverUrl.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    d->userName = userName;
    // Reads the two members set just above, so it has to come after them; an invalid account keeps
    // an empty id.
    if (isValid()) {
        // Lower-case hex: the id is the host of a URL, which QUrl lower-cases.
        const QByteArray key = d->serverUrl.toString(QUrl::FullyEncoded).toUtf8() + '\n' + userName.toUtf8();
        // Twelve hex digits are the first 48 bits of the hash. The line feed in the key can't
        // occur in an encoded URL, so the URL and the name can't run into each other.
        d->id = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(12));
    }
}

CardDavAccount::CardDavAccount(const CardDavAccount &other) = default;
CardDavAccount &CardDavAccount::operator=(const CardDavAccount &other) = default;
CardDavAccount::~CardDavAccount() = default;

bool CardDavAccount::isValid() const
{
    const QString scheme = d->serverUrl.scheme();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !d->serverUrl.host().isEmpty()
        && !d->userName.isEmpty();
}

QString CardDavAccount::id() const
{
    return d->id;
}

QUrl CardDavAccount::serverUrl() const
{
    return d->serverUrl;
}

QString CardDavAccount::userName() const
{
    return d->userName;
}

QList<QUrl> CardDavAccount::addressBooks() const
{
    return d->addressBooks;
}

void CardDavAccount::setAddressBooks(const QList<QUrl> &addressBooks)
{
    d->addressBooks = addressBooks;
}

QUrl CardDavAccount::defaultAddressBook() const
{
    if (d->addressBooks.contains(d->defaultAddressBook))
        return d->defaultAddressBook;
    // The stored choice is left alone, so it counts again once its book is back in the list.
    // Without any books this is an empty QUrl.
    return d->addressBooks.value(0);
}

void CardDavAccount::setDefaultAddressBook(const QUrl &addressBook)
{
    d->defaultAddressBook = addressBook;
}

QString CardDavAccount::caFile() const
{
    return d->caFile;
}

void CardDavAccount::setCaFile(const QString &caFile)
{
    d->caFile = caFile;
}

QString CardDavAccount::trustedFingerprint() const
{
    return d->trustedFingerprint;
}

void CardDavAccount::setTrustedFingerprint(const QString &fingerprint)
{
    d->trustedFingerprint = fingerprint;
}

QStringList CardDavAccount::passwordCommand() const
{
    return d->passwordCommand;
}

void CardDavAccount::setPasswordCommand(const QStringList &command)
{
    d->passwordCommand = command;
}

QString CardDavAccount::contactUriPrefix() const
{
    return QLatin1String("carddav://") + d->id;
}

bool CardDavAccount::operator==(const CardDavAccount &other) const
{
    // The id stands for server and user. The defaults are compared as resolved, so an unset
    // default equals one set to the first book.
    return d->id == other.d->id && d->addressBooks == other.d->addressBooks
        && defaultAddressBook() == other.defaultAddressBook() && d->caFile == other.d->caFile
        && d->trustedFingerprint == other.d->trustedFingerprint && d->passwordCommand == other.d->passwordCommand;
}
} // namespace Amicor
