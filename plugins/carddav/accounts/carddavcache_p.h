// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

/*!
    The local copy of one address book: one file per card, named by a hash of its href
    (an href never becomes a path), and an index with every card's ETag and the sync
    token. Cards are written as they arrive; the index, which alone says what the cache
    holds, is replaced in one rename, so an interrupted sync leaves the last saved state,
    and load() removes the card files it does not list.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavCache
{
public:
    //! The folder of the address book \a addressBookUrl of the account \a accountId.
    CardDavCache(const QString &accountId, const QString &addressBookUrl);

    //! Reads the index and drops the card files it does not list; false (and an empty cache) when there is none or it is unreadable.
    bool load();
    //! Writes the index; false, with a warning, when it could not be written.
    [[nodiscard]] bool save() const;

    QString syncToken() const { return m_syncToken; }
    void setSyncToken(const QString &token) { m_syncToken = token; }

    //! href to ETag of every card held.
    const QHash<QString, QString> &etags() const { return m_etags; }
    bool contains(const QString &href) const { return m_etags.contains(href); }
    QString etag(const QString &href) const { return m_etags.value(href); }

    //! The card's text as cached; empty when it is missing.
    QByteArray card(const QString &href) const;
    //! The file that holds the card \a href, whether it is cached or not.
    QString cardPath(const QString &href) const;
    //! Writes the card file and notes its ETag in the index (saved by save()).
    [[nodiscard]] bool store(const QString &href, const QString &etag, const QByteArray &vcard);
    void remove(const QString &href);

    //! Cards whose last fetch gave nothing usable: asked for again by the next sync.
    const QSet<QString> &refetch() const { return m_refetch; }
    void setRefetch(const QString &href, bool again);

    //! Removes this address book's folder with every card; the cache is then empty.
    bool removeAll();
    //! Removes the whole folder of the account \a accountId.
    static bool removeAccount(const QString &accountId);
    //! The plug-in's folder in the data location, fixed at the first use in the process.
    static QString dataFolder();
    //! The folder all accounts' caches live in.
    static QString rootFolder();
    //! The data source's index of what its contacts keep of each cached card (see VCardIndex).
    static QString summaryIndexPath();

private:
    QString m_folder;
    QString m_url;
    QString m_syncToken;
    QHash<QString, QString> m_etags;
    QSet<QString> m_refetch;
    bool m_folderMade = false;
};
