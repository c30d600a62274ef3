// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcache_p.h"

#include "carddavlogging_p.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <cstdio>

namespace
{
const QLatin1String indexName("index.json");

QString hashName(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// The index: written aside, flushed to disk and renamed over the old one.
bool writeWhole(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        qCWarning(lcCardDav) << "cannot write the cache file" << path << file.errorString();
        return false;
    }
    return true;
}

/*
    A card: written aside and renamed over the old one, but not flushed to disk, which would
    cost a disk round trip per card of a first sync. The index, flushed, is written after
    the cards it lists; a card torn by a crash before that still has its old ETag in the
    index, or none, and is fetched again.
*/
bool writeCard(const QString &path, const QByteArray &data)
{
    const QString part = path + QLatin1String(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush()) {
        qCWarning(lcCardDav) << "cannot write the cache file" << part << file.errorString();
        file.remove();
        return false;
    }
    file.close();
    // std::rename replaces the old card in one step on POSIX; QFile::rename would not replace it.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        qCWarning(lcCardDav) << "cannot replace the cache file" << path;
        QFile::remove(part);
        return false;
    }
    return true;
}
}

CardDavCache::CardDavCache(const QString &accountId, const QString &addressBookUrl)
    : m_folder(rootFolder() + QLatin1Char('/') + hashName(accountId) + QLatin1Char('/') + hashName(addressBookUrl))
    , m_url(addressBookUrl)
{
}

QString CardDavCache::dataFolder()
{
    static const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/amicorcarddav");
    return folder;
}

QString CardDavCache::rootFolder()
{
    return dataFolder() + QLatin1String("/cache");
}

QString CardDavCache::summaryIndexPath()
{
    // Beside the caches, not in a book's folder, whose load() takes any file it doesn't list for a leftover.
    return dataFolder() + QLatin1String("/cacheindex");
}

bool CardDavCache::removeAccount(const QString &accountId)
{
    return QDir(rootFolder() + QLatin1Char('/') + hashName(accountId)).removeRecursively();
}

QString CardDavCache::cardPath(const QString &href) const
{
    return m_folder + QLatin1Char('/') + hashName(href) + QLatin1String(".vcf");
}

bool CardDavCache::load()
{
    m_etags.clear();
    m_refetch.clear();
    m_syncToken.clear();
    QFile file(m_folder + QLatin1Char('/') + indexName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonObject index = QJsonDocument::fromJson(file.readAll(), &error).object();
    // An index of another address book (a hash collision, or a hand-edited folder) is not ours.
    if (error.error != QJsonParseError::NoError || index.value(QLatin1String("url")).toString() != m_url) {
        qCWarning(lcCardDav) << "ignoring the unreadable cache index" << file.fileName();
        return false;
    }
    m_syncToken = index.value(QLatin1String("syncToken")).toString();
    const QJsonObject cards = index.value(QLatin1String("cards")).toObject();
    m_etags.reserve(cards.size());
    QSet<QString> listed;
    listed.reserve(cards.size() + 1);
    listed.insert(indexName);
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        m_etags.insert(it.key(), it.value().toString());
        listed.insert(QFileInfo(cardPath(it.key())).fileName());
    }
    const QJsonArray refetch = index.value(QLatin1String("refetch")).toArray();
    for (const QJsonValue &href : refetch)
        m_refetch.insert(href.toString());
    // Cards written after the last index (a sync killed half way) would lie there forever.
    const QStringList files = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        if (!listed.contains(name))
            QFile::remove(m_folder + QLatin1Char('/') + name);
    }
    return true;
}

bool CardDavCache::save() const
{
    if (!QDir().mkpath(m_folder)) {
        qCWarning(lcCardDav) << "cannot create the cache folder" << m_folder;
        return false;
    }
    QJsonObject cards;
    for (auto it = m_etags.cbegin(); it != m_etags.cend(); ++it)
        cards.insert(it.key(), it.value());
    QJsonArray refetch;
    for (const QString &href : m_refetch)
        refetch.append(href);
    const QJsonObject index{{QStringLiteral("url"), m_url}, {QStringLiteral("syncToken"), m_syncToken},
                            {QStringLiteral("cards"), cards}, {QStringLiteral("refetch"), refetch}};
    return writeWhole(m_folder + QLatin1Char('/') + indexName, QJsonDocument(index).toJson(QJsonDocument::Compact));
}

QByteArray CardDavCache::card(const QString &href) const
{
    QFile file(cardPath(href));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CardDavCache::store(const QString &href, const QString &etag, const QByteArray &vcard)
{
    if (!m_folderMade)
        m_folderMade = QDir().mkpath(m_folder);
    if (!m_folderMade || !writeCard(cardPath(href), vcard))
        return false;
    m_etags.insert(href, etag);
    return true;
}

void CardDavCache::remove(const QString &href)
{
    m_refetch.remove(href);
    if (m_etags.remove(href))
        QFile::remove(cardPath(href));
}

void CardDavCache::setRefetch(const QString &href, bool again)
{
    if (again)
        m_refetch.insert(href);
    else
        m_refetch.remove(href);
}

bool CardDavCache::removeAll()
{
    m_etags.clear();
    m_refetch.clear();
    m_syncToken.clear();
    m_folderMade = false;
    return QDir(m_folder).removeRecursively();
}
