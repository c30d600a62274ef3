// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcontactsmonitor.h"

#include "carddavcontact.h"

#include <carddavcache_p.h>
#include <carddavengine_p.h>
#include <carddavlogging_p.h>

#include <vcardfolderfile.h>
#include <vcardindex.h>

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>

using Amicor::AbstractContact;

namespace
{
struct CachedCard {
    AbstractContact::Ptr contact; //!< null when the file could not be read
    VCardFolderFile::ReadResult result = VCardFolderFile::ReadResult::Read;
    bool fromIndex = false; //!< trusted by its record's stamp: the record needs no rewrite
};

/*
    The contact \a uri of the cached card in the file \a path. Its record in \a index is
    trusted without reading the file while the file has the recorded state, unless that
    state was racy (see VCardFileStamp); else the file is read, and parsed only when its
    text is not the one recorded. Runs on the pool: it touches the file and the index only.
*/
CachedCard load(const QString &uri, const QString &path, const VCardIndex *index)
{
    CachedCard card;
    const std::optional<VCardIndex::File> known = index ? index->find(path) : std::nullopt;
    // A cache file holds one card: a record of several is not one of ours.
    const VCardIndex::Card *record = known && known->cards.size() == 1 ? &known->cards.constFirst() : nullptr;
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (record && !known->stamp.racy && ::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode)
        && VCardFileStamp::of(status) == known->stamp) {
        auto *contact = new CardDavContact(uri, record->summary);
        contact->setStamp(known->stamp, record->textHash);
        card.contact = AbstractContact::Ptr(contact);
        card.fromIndex = true;
        return card;
    }
    QByteArray text;
    card.result = VCardFolderFile::readFileAt(AT_FDCWD, name, text, &status);
    if (card.result != VCardFolderFile::ReadResult::Read || text.isEmpty())
        return card;
    const size_t textHash = VCardIndex::textHashOf(text);
    auto *contact = new CardDavContact(uri, record && record->textHash == textHash
                                                ? record->summary
                                                : VCardContact::summaryOf(CardDavContact::parse(text)));
    contact->setStamp(VCardFileStamp::of(status), textHash);
    card.contact = AbstractContact::Ptr(contact);
    return card;
}
} // namespace

CardDavContactsMonitor::CardDavContactsMonitor()
{
    QElapsedTimer timer;
    timer.start();
    CardDavEngine *engine = CardDavEngine::instance();
    const QList<QPair<QString, QString>> files = engine->cachedCardFiles();
    const std::optional<VCardIndex> index = VCardIndex::open(CardDavCache::summaryIndexPath(), CardDavCache::rootFolder());
    const VCardIndex *known = index ? &*index : nullptr;
    // Read on the pool; the contacts are taken here, in order.
    const QList<CachedCard> cards = QtConcurrent::blockingMapped<QList<CachedCard>>(
        files, [known](const QPair<QString, QString> &file) { return load(file.first, file.second, known); });
    qsizetype fromIndex = 0;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const CachedCard &card = cards.at(i);
        VCardFolderFile::warnUnread(card.result, files.at(i).second);
        if (!card.contact)
            continue;
        fromIndex += card.fromIndex;
        m_contacts.insert(files.at(i).first, card.contact);
    }
    // Out of date: a card it did not hold for, or records of cards no longer cached.
    if (index ? fromIndex != m_contacts.size() || index->size() != fromIndex : !m_contacts.isEmpty())
        writeIndex(files, [&cards](qsizetype i) { return cards.at(i).contact.data(); });
    qCDebug(lcCardDav).nospace() << m_contacts.size() << " cached cards, " << fromIndex << " from the index, in "
                                 << timer.elapsed() << " ms";
    emitInitialFetchComplete(true);

    connect(engine, &CardDavEngine::cardAdded, this, &CardDavContactsMonitor::onCardAdded);
    connect(engine, &CardDavEngine::cardChanged, this, &CardDavContactsMonitor::onCardAdded);
    connect(engine, &CardDavEngine::cardRemoved, this, &CardDavContactsMonitor::onCardRemoved);
    // Once per sync or edit, however many cards it changed.
    connect(engine, &CardDavEngine::accountSyncFinished, this, &CardDavContactsMonitor::writeIndexIfStale);
    connect(engine, &CardDavEngine::editFinished, this, &CardDavContactsMonitor::writeIndexIfStale);
    engine->startPeriodicSync();
}

CardDavContactsMonitor::~CardDavContactsMonitor()
{
    writeIndexIfStale();
}

QMap<QString, AbstractContact::Ptr> CardDavContactsMonitor::contacts()
{
    return m_contacts;
}

void CardDavContactsMonitor::onCardAdded(const QString &uri, const QByteArray &vcard)
{
    const VCardSummary summary = VCardContact::summaryOf(CardDavContact::parse(vcard));
    // The file was written a moment ago: its stamp would be racy, so the next start
    // compares the text instead.
    const size_t textHash = VCardIndex::textHashOf(vcard);
    m_indexStale = true;
    const auto it = std::as_const(m_contacts).find(uri);
    if (it == m_contacts.cend()) {
        auto *contact = new CardDavContact(uri, summary);
        contact->setStamp(VCardFileStamp(), textHash);
        const AbstractContact::Ptr added(contact);
        m_contacts.insert(uri, added);
        Q_EMIT contactAdded(uri, added);
        return;
    }
    // Changed in place: holders of the contact see the new card at once.
    auto *contact = static_cast<CardDavContact *>(it.value().data());
    contact->setSummary(summary);
    contact->setStamp(VCardFileStamp(), textHash);
    Q_EMIT contactChanged(uri, it.value());
}

void CardDavContactsMonitor::onCardRemoved(const QString &uri)
{
    if (!m_contacts.remove(uri))
        return;
    m_indexStale = true;
    Q_EMIT contactRemoved(uri);
}

void CardDavContactsMonitor::writeIndexIfStale()
{
    // At the process's end the engine may be gone already; the next start finds the index out of date.
    const CardDavEngine *engine = CardDavEngine::existingInstance();
    if (!m_indexStale || !engine)
        return;
    const QList<QPair<QString, QString>> files = engine->cachedCardFiles();
    writeIndex(files, [this, &files](qsizetype i) {
        const auto it = m_contacts.constFind(files.at(i).first);
        return it == m_contacts.cend() ? nullptr : it.value().data();
    });
}

void CardDavContactsMonitor::writeIndex(const QList<QPair<QString, QString>> &files,
                                        const std::function<const AbstractContact *(qsizetype)> &contactAt)
{
    VCardIndex::Builder index(CardDavCache::summaryIndexPath(), CardDavCache::rootFolder());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto *contact = static_cast<const CardDavContact *>(contactAt(i));
        if (!contact)
            continue;
        index.beginFile(files.at(i).second, contact->stamp(), 1);
        // Read in place where it is held: copying its texts would touch each one's count.
        if (const VCardSummary *held = contact->heldSummary())
            index.addCard(QString(), contact->textHash(), *held);
        else
            index.addCard(QString(), contact->textHash(), contact->summary());
    }
    // A failure (a read-only or full data folder) costs the next start its speed only.
    m_indexStale = !index.commit();
}

#include "moc_carddavcontactsmonitor.cpp"
