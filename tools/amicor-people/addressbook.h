// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

class PeopleTool;

/*!
    An address book that cards are written to: the vCard folder (whose source puts new
    cards into its own/ folder) or one CardDAV book of an account.

    A user names one as `sources` lists it ("vcard:/…/amicorvcard/own",
    "carddav://ID/alice/contacts"), or by the word "vcard", a folder of the vCard source,
    or a CardDAV book's URL or its path on the server ("/alice/contacts/"). A write is
    done once the book took the card: the file is read back by the source, or the server
    answered.
*/
class AddressBook
{
public:
    enum class Kind { Invalid, VCardFolder, CardDav };

    //! The outcome of add().
    struct Written {
        QString uri; //!< the new contact's URI; empty on failure
        QString failure; //!< why not, for the user
    };

    //! An invalid book.
    AddressBook() = default;

    //! The book \a name names (see above); an invalid one, with the reason in \a error, when none.
    static AddressBook named(const QString &name, QString *error);
    //! The vCard folder.
    static AddressBook vcardFolder();
    //! The CardDAV book \a url of the account that syncs it.
    static AddressBook cardDav(const QUrl &url);
    /*!
        Where new contacts go when no book is named: the default book of the first CardDAV
        account (see "account default"), else the vCard folder.
    */
    static AddressBook forNewContacts();
    //! The book that holds the contact \a contactUri; invalid for another source's contact.
    static AddressBook ofContact(const QString &contactUri);

    bool isValid() const { return m_kind != Kind::Invalid; }
    Kind kind() const { return m_kind; }
    //! The CardDAV book's URL; empty for the vCard folder.
    QUrl url() const { return m_url; }
    //! The account of a CardDAV book.
    QString accountId() const { return m_accountId; }
    //! The book as messages name it: the CardDAV book's URL, or the vCard folder.
    QString name() const;
    //! True when the contact \a contactUri is a card of this book.
    bool holds(const QString &contactUri) const;

    /*!
        Writes \a vcard, one card, as a new contact of this book, its bytes as they are, and
        waits until the book took it and the sources list it.
    */
    Written add(PeopleTool &tool, const QByteArray &vcard) const;
    //! Deletes the card \a contactUri of this book, waiting for a server's answer; the failure, empty on success.
    QString remove(const QString &contactUri) const;
    //! The UIDs of the cards the sources list in this book.
    QSet<QString> uids() const;

private:
    Kind m_kind = Kind::Invalid;
    QUrl m_url;
    QString m_accountId;
};

//! The UID of the card \a vcard, as written; empty when it has none.
QString uidOfCard(const QByteArray &vcard);
//! \a vcard with the UID \a uid instead of its own (or added, when it has none); every other line as it was.
QByteArray withUid(const QByteArray &vcard, const QString &uid);
