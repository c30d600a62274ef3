// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardscan.h"

#include "amicorvcard.h"
#include "vcardcontact.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Files per task: enough to outweigh handing the task over (waking a worker costs about
// as much as reading a dozen cards), few enough that a folder of thousands still spreads
// over all workers.
constexpr qsizetype filesPerBatch = 64;
// Batches in flight per worker: the pool stays busy while the monitor's thread takes a
// result, and no more folders stay open than that.
constexpr int batchesPerWorker = 4;

// A folder descriptor shared by the batches of one folder, closed with the last of them.
struct FolderDescriptor {
    explicit FolderDescriptor(int fd)
        : fd(fd)
    {
    }
    ~FolderDescriptor() { ::close(fd); }
    Q_DISABLE_COPY_MOVE(FolderDescriptor)
    const int fd;
};

VCardScan::FileCards readAt(int folder, const QString &path, const QByteArray &name, bool keepPlainEntries = true)
{
    QByteArray content;
    struct stat status;
    const VCardFolderFile::ReadResult result = VCardFolderFile::readFileAt(folder, name, content, &status);
    return VCardScan::parse(path, result, content,
                            result == VCardFolderFile::ReadResult::Unopenable ? VCardFileStamp() : VCardFileStamp::of(status),
                            keepPlainEntries);
}

// The file as it is now, looked at without opening it; unknown when it is no regular file.
VCardFileStamp stampAt(int folder, const QByteArray &name)
{
    struct stat status;
    if (::fstatat(folder, name.constData(), &status, 0) != 0 || !S_ISREG(status.st_mode))
        return VCardFileStamp();
    return VCardFileStamp::of(status);
}

// The file \a name of \a folder: taken from \a index if it still has the state recorded
// there, else read. A record is trusted only for the very state it was taken of, and never
// for a racy one (see VCardFileStamp).
VCardScan::FileCards fileAt(int folder, const QString &path, const QByteArray &name, const VCardIndex *index,
                            bool keepPlainEntries)
{
    QByteArrayView stored;
    const std::optional<VCardIndex::File> known = index ? index->find(path, &stored) : std::nullopt;
    if (known && !known->stamp.racy) {
        const VCardFileStamp now = stampAt(folder, name);
        if (now.isKnown() && now == known->stamp) {
            VCardScan::FileCards file;
            file.path = path;
            file.result = VCardFolderFile::ReadResult::Read;
            file.stamp = now;
            file.fromIndex = true;
            // Viewed where the index holds it: the start's write keeps the index until it is done.
            file.record = QByteArray::fromRawData(stored.data(), stored.size());
            file.contacts.reserve(known->cards.size());
            for (const VCardIndex::Card &card : known->cards) {
                auto *contact = new VCardContact(card.summary, AmicorVCard::contactUri(path, card.key), card.key);
                contact->setStamp(now, card.textHash);
                file.contacts.append(Amicor::AbstractContact::Ptr(contact));
            }
            file.notePlain();
            return file;
        }
    }
    return readAt(folder, path, name, keepPlainEntries);
}
} // namespace

void VCardScan::FileCards::notePlain()
{
    if (contacts.size() != 1)
        return;
    const auto *contact = static_cast<const VCardContact *>(contacts.constFirst().data());
    if (contact->cardKey().isEmpty())
        plainUri = contact->uri();
}

struct VCardScan::Read {
    FileCards file;
};

struct VCardScan::Batch {
    std::shared_ptr<const FolderDescriptor> folder;
    QString path;
    // The folder's card names, shared by its batches: this batch's are [first, first + count).
    QList<QByteArray> names;
    QStringList decodedNames;
    qsizetype first = 0;
    qsizetype count = 0;
    const VCardIndex *index = nullptr;
    bool keepPlainEntries = true;

    const QByteArray &name(qsizetype i) const { return names.at(first + i); }
    QString filePath(qsizetype i) const { return path + QLatin1Char('/') + decodedNames.at(first + i); }

    // Runs on a worker: it reads only its own members and the files.
    QList<Read> run() const
    {
        QList<Read> reads(count);
        for (qsizetype i = 0; i < count; ++i)
            reads[i].file = fileAt(folder->fd, filePath(i), name(i), index, keepPlainEntries);
        return reads;
    }
};

struct VCardScan::InFlight {
    Batch batch;
    QFuture<QList<Read>> reads;
};

VCardScan::VCardScan(Consumer consume, bool recheck)
    : m_consume(std::move(consume))
    , m_recheck(recheck)
{
}

VCardScan::~VCardScan()
{
    finish();
}

int VCardScan::workerCount()
{
    // Past eight, the monitor's own thread, which makes every contact, is the limit.
    static const int count = qBound(1, QThread::idealThreadCount(), 8);
    return count;
}

VCardScan::FileCards VCardScan::parse(const QString &path, VCardFolderFile::ReadResult result, const QByteArray &content,
                                      const VCardFileStamp &stamp, bool keepPlainEntries)
{
    FileCards file;
    file.path = path;
    file.result = result;
    file.stamp = stamp;
    if (result != VCardFolderFile::ReadResult::Read)
        return file;
    std::optional<QList<VCardFile::Card>> cards = VCardFile::cards(content);
    if (!cards) {
        file.complete = false;
        return file;
    }
    // The record for the index is made here, while the summaries are at hand: writing
    // them out later, on the monitor's thread, would fetch every one into its cache again.
    const QString folder = AmicorVCard::vcardsLocation();
    const bool recorded = stamp.isKnown() && !cards->isEmpty() && path.size() > folder.size() && path.startsWith(folder)
        && path.at(folder.size()) == QLatin1Char('/');
    if (recorded)
        VCardIndex::appendRecord(file.record, QStringView(path).sliced(folder.size() + 1), stamp, cards->size());
    // The contacts keep only the summary: the photo and the rest stay in the file.
    file.contacts.reserve(cards->size());
    for (const VCardFile::Card &card : *cards) {
        const VCardSummary summary = VCardContact::summaryOf(card.entry);
        const size_t textHash = VCardIndex::textHashOf(QByteArrayView(content).sliced(card.begin, card.end - card.begin));
        if (recorded)
            VCardIndex::appendCard(file.record, card.key, textHash, summary);
        auto *contact = new VCardContact(summary, AmicorVCard::contactUri(path, card.key), card.key);
        contact->setStamp(stamp, textHash);
        file.contacts.append(Amicor::AbstractContact::Ptr(contact));
    }
    file.notePlain();
    // Freed here, by the thread that made them, when nobody can need them: a file of one
    // card under its own URI is filed as the worker made its contact.
    if (keepPlainEntries || file.plainUri.isNull())
        file.cards = std::move(*cards);
    return file;
}

void VCardScan::addFiles(int folder, const QString &path, const QList<QByteArray> &names, const QStringList &decodedNames)
{
    Q_ASSERT(names.size() == decodedNames.size());
    if (names.isEmpty())
        return;
    const int own = workerCount() > 1 ? ::fcntl(folder, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0) {
        // One core, where a thread would only add its hand-over to the same work, or out
        // of descriptors: read through the caller's, here and now, after what is in flight.
        finish();
        for (qsizetype i = 0; i < names.size(); ++i) {
            FileCards file = fileAt(folder, path + QLatin1Char('/') + decodedNames.at(i), names.at(i), m_index, m_keepPlainEntries);
            m_consume(file);
        }
        return;
    }
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(workerCount());
    }
    const auto descriptor = std::make_shared<const FolderDescriptor>(own);
    for (qsizetype first = 0; first < names.size(); first += filesPerBatch) {
        const qsizetype count = qMin(filesPerBatch, names.size() - first);
        // The lists are shared, not sliced: a slice would copy each name here.
        Batch batch{descriptor, path, names, decodedNames, first, count, m_index, m_keepPlainEntries};
        while (m_inFlight.size() >= size_t(batchesPerWorker * workerCount()))
            takeOldest();
        QFuture<QList<Read>> reads = QtConcurrent::run(m_pool.get(), [batch] { return batch.run(); });
        m_inFlight.push_back({std::move(batch), std::move(reads)});
    }
}

void VCardScan::finish()
{
    while (!m_inFlight.empty())
        takeOldest();
}

void VCardScan::takeOldest()
{
    // Blocks until the oldest batch is done (or runs it here if no worker took it yet);
    // later batches may be done already, and wait their turn.
    InFlight oldest = std::move(m_inFlight.front());
    m_inFlight.pop_front();
    QList<Read> reads = oldest.reads.takeResult();
    const Batch &batch = oldest.batch;
    // What the monitor touches of each file was written by a worker, into another core's
    // cache: the URI it files the contact under is fetched a few files ahead, so that
    // taking a file does not wait for memory.
    constexpr qsizetype fetchedAhead = 8;
    const auto fetch = [&reads](qsizetype i) {
        if (i >= reads.size())
            return;
        const FileCards &file = reads.at(i).file;
        // The whole URI: it is compared with the last one filed, most of it a shared prefix.
        const char *uri = reinterpret_cast<const char *>(file.plainUri.constData());
        for (qsizetype at = 0; at < file.plainUri.size() * qsizetype(sizeof(QChar)); at += 64)
            __builtin_prefetch(uri + at);
        // The list of contacts, whose only element is moved into the map.
        __builtin_prefetch(file.contacts.constData());
    };
    for (qsizetype i = 0; i < fetchedAhead; ++i)
        fetch(i);
    for (qsizetype i = 0; i < reads.size(); ++i) {
        fetch(i + fetchedAhead);
        // The file as it is now, looked at without opening it: the read is taken only if
        // nothing happened to the file since.
        if (m_recheck && stampAt(batch.folder->fd, batch.name(i)) != reads.at(i).file.stamp)
            reads[i].file = readAt(batch.folder->fd, batch.filePath(i), batch.name(i));
        m_consume(reads[i].file);
    }
    // What is left of the batch, the parsed entries above all, is freed on the pool:
    // freeing them here would cost this thread about as much as filing the contacts.
    // Only reference counts are shared with what the monitor keeps.
    m_pool->start([batch = std::make_shared<InFlight>(std::move(oldest)),
                   dead = std::make_shared<QList<Read>>(std::move(reads))]() mutable {
        dead.reset();
        batch.reset();
    });
}
