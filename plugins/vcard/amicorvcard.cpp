// SPDX-License-Identifier: LGPL-2.1-or-later
#include "amicorvcard.h"

#include "vcardcardkeys.h"
#include "vcardcontact.h"
#include "vcardfile.h"
#include "vcardfolderfile.h"
#include "vcardindex.h"
#include "vcardscan.h"

#include <vxdirwatch.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <deque>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Amicor::AbstractContact;

namespace
{
bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
}

// The first 16 bytes of the ASCII \a name, letters folded, big-endian, so that comparing
// the numbers compares the names as qstricmp() does, as far as they reach.
std::pair<quint64, quint64> foldedStart(const QByteArray &name)
{
    quint64 parts[2] = {0, 0};
    const qsizetype length = qMin(name.size(), qsizetype(16));
    for (qsizetype i = 0; i < length; ++i) {
        const char c = name.at(i);
        const quint64 folded = uchar(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        parts[i / 8] |= folded << (8 * (7 - i % 8));
    }
    return {parts[0], parts[1]};
}

const QLatin1String uriPrefix("vcard:/");

bool isCardName(const QString &name)
{
    return name.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".vcard"), Qt::CaseInsensitive);
}

// Whether the scan would have read the file (or listed the folder) \a path: nothing
// below a hidden entry, and of the files only the cards.
bool isFollowed(const QString &path, bool isFolder)
{
    const QString folder = AmicorVCard::vcardsLocation();
    if (path == folder)
        return isFolder;
    if (!path.startsWith(folder) || path.at(folder.size()) != QLatin1Char('/'))
        return false;
    for (const QStringView component : QStringView(path).sliced(folder.size() + 1).split(QLatin1Char('/'))) {
        if (component.startsWith(QLatin1Char('.')))
            return false;
    }
    return isFolder || isCardName(path.section(QLatin1Char('/'), -1));
}

// Whether \a path is a folder above the vCard folder.
bool isAboveFolder(const QString &path)
{
    const QString root = AmicorVCard::vcardsLocation();
    return path.size() < root.size() && root.startsWith(path)
        && (path.endsWith(QLatin1Char('/')) || root.at(path.size()) == QLatin1Char('/'));
}
}

AmicorVCard::AmicorVCard()
    : AllContactsMonitor(Announcement::Batches)
    , m_watcher(new VxDirWatch(this))
{
    const QString folder = vcardsLocation();
    QDir().mkpath(folder); // a folder that can't be made simply yields no contacts
    QElapsedTimer timer;
    timer.start();
    std::optional<VCardIndex> index = VCardIndex::open(VCardIndex::location(), folder);
    const qint64 readTime = timer.elapsed();
    m_startIndex = index ? &*index : nullptr;
    // Nobody can be connected yet: the scan need not look at each file again.
    VCardCardKeys::instance().beginScan();
    scanFolder(QFileInfo(folder), false);
    VCardCardKeys::instance().endScan();
    m_startIndex = nullptr;
    const qint64 scanTime = timer.elapsed();
    if (!index || m_indexStale || m_indexedFiles != index->size()) {
        if (m_startRecordsWhole) {
            // Off this thread: the rows can be shown while the records go to disk.
            // The records of unchanged files view the old index: it goes with them.
            m_startWrite = QtConcurrent::run(QThreadPool::globalInstance(),
                                             [records = std::exchange(m_startRecords, {}), old = std::move(index), folder] {
                                                 Q_UNUSED(old)
                                                 VCardIndex::Builder index(VCardIndex::location(), folder);
                                                 for (const QByteArray &record : records)
                                                     index.addRecord(record);
                                                 return index.commit();
                                             });
            m_indexStale = false;
        } else {
            writeIndex();
        }
    }
    m_startRecords = {};
    qCDebug(lcVCardIndex).nospace() << m_contacts.size() << " contacts, " << m_indexedFiles << " files from the index, in "
                                    << timer.elapsed() << " ms (index read " << readTime << " ms, scan "
                                    << scanTime - readTime << " ms, index write " << timer.elapsed() - scanTime << " ms)";
    emitInitialFetchComplete(true);

    m_indexWrite.setSingleShot(true);
    m_indexWrite.setInterval(2000);
    connect(&m_indexWrite, &QTimer::timeout, this, &AmicorVCard::writeIndex);
    m_started = true;

    connect(m_watcher, &VxDirWatch::dirty, this, &AmicorVCard::onDirty);
    connect(m_watcher, &VxDirWatch::created, this, &AmicorVCard::onDirty);
    connect(m_watcher, &VxDirWatch::deleted, this, &AmicorVCard::forgetCard);
}

AmicorVCard::~AmicorVCard()
{
    finishStartWrite();
    if (m_indexStale)
        writeIndex();
}

void AmicorVCard::finishStartWrite()
{
    if (!m_startWrite.isValid())
        return;
    // A write that failed (a full or read-only data folder) is tried once more at the end.
    if (!m_startWrite.result())
        m_indexStale = true;
    m_startWrite = QFuture<bool>();
}

void AmicorVCard::keepStartRecord(VCardScan::FileCards &file)
{
    if (m_started)
        return;
    if (file.record.isEmpty())
        m_startRecordsWhole = false; // written from the contacts instead
    else
        m_startRecords.append(std::move(file.record));
}

QMap<QString, AbstractContact::Ptr> AmicorVCard::contacts()
{
    return m_contacts;
}

QString AmicorVCard::vcardsLocation()
{
    static const QString location =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/amicorvcard");
    return location;
}

QString AmicorVCard::ownLocation()
{
    static const QString location =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/amicorvcard/own/");
    return location;
}

QString AmicorVCard::contactUri(const QString &path, const QString &key)
{
    if (key.isEmpty())
        return uriPrefix + path;
    return uriPrefix + path + QLatin1Char('#') + key;
}

QString AmicorVCard::pathOf(const QString &uri, const QString &key)
{
    if (!uri.startsWith(uriPrefix))
        return QString();
    const qsizetype keyPart = key.isEmpty() ? 0 : key.size() + 1;
    return uri.sliced(uriPrefix.size(), qMax(qsizetype(0), uri.size() - uriPrefix.size() - keyPart));
}

bool AmicorVCard::locateCard(const QString &uri, QString &path, QString &key)
{
    if (!uri.startsWith(uriPrefix))
        return false;
    path = uri.mid(uriPrefix.size());
    key.clear();
    // Keys are percent-encoded: no '/' follows the '#' that starts one.
    const qsizetype hash = path.lastIndexOf(QLatin1Char('#'));
    if (hash > 0 && path.indexOf(QLatin1Char('/'), hash) < 0 && !QFileInfo(path).isFile()) {
        key = path.mid(hash + 1);
        path.truncate(hash);
    }
    return true;
}

void AmicorVCard::scanFolder(const QFileInfo &folder, bool recheck)
{
    // A report can name a path that is no folder (any more): nothing to list or watch.
    if (!folder.isDir())
        return;
    const QString path = folder.absoluteFilePath();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The walk stays on this thread; the scan reads and parses on its workers and hands
    // each file back here, in the walk's order, before the next report is looked at.
    VCardScan scan([this](VCardScan::FileCards &file) { takeCards(file); }, recheck);
    scan.useIndex(m_startIndex);
    // The start files such a card as the worker made it, unless its file's keys are remembered.
    scan.keepPlainEntries(m_started || VCardCardKeys::instance().keepsAny());
    ::close(scanFolderAt(scan, fd, path));
    scan.finish();
    announceBatch();
    VCardCardKeys::instance().save();
}

/*
    Scans the open folder \a fd, reached under \a path, and returns a descriptor of it
    again (-1 when it can't be had), for the caller to close. Everything below it is
    reached relative to descriptors: resolving a path costs a step per component, which
    makes deep trees quadratic.
*/
int AmicorVCard::scanFolderAt(VCardScan &scan, int fd, const QString &path, QFuture<Listing> ahead)
{
    // Links to folders are followed, but every folder is read under one path only, the
    // first that led to it: a link back up the tree would otherwise make the descent
    // endless, and one across the tree would give each card beneath it a second contact.
    // Folders are told apart by device and inode.
    if (ahead.isValid())
        --m_listingsAhead; // taken, whether or not it is used
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return fd;
    const FolderId id{quint64(status.st_dev), quint64(status.st_ino)};
    const auto known = std::as_const(m_folderPaths).find(id);
    if (known == m_folderPaths.cend())
        m_folderPaths.insert(id, path);
    else if (*known != path)
        return fd;

    // Watched before it is listed (or a listing made ahead is trusted), so that an entry
    // made while the scan runs is reported rather than missed.
    if (!m_watcher->addDir(path, VxDirWatch::IncludeFiles | VxDirWatch::IncludeSubfolders, fd))
        qDebug() << "reading a folder whose changes go unseen:" << path; // the watcher said why

    // One listing serves both passes: subfolders first (depth first), then the cards.
    // A folder whose name looks like a card is passed on too, and fails to open.
    Listing listing;
    bool listed = false;
    if (ahead.isValid()) {
        // Listed before the watch was set: taken only if the folder is still in the state it
        // was listed in, and that state is no racy one (see VCardFileStamp), so that no entry
        // made in between goes unseen.
        listing = ahead.takeResult();
        if (listing.stamp.isKnown() && !listing.stamp.racy && ::fstat(fd, &status) == 0
            && VCardFileStamp::of(status) == listing.stamp) {
            for (const auto &[skipped, reason] : std::as_const(listing.skips))
                skip(skipped, reason);
            listed = true;
        }
    }
    if (!listed)
        listing = listFolder(fd, path);
    const QList<FolderEntry> &entries = listing.entries;

    // The subfolders are listed on the pool a few ahead of the descent, which then finds
    // their listings made: listing is much of a walk, and this thread is the walk's bound.
    constexpr qsizetype listedAhead = 8;
    constexpr int mostListingsAhead = 64; // each holds a descriptor: a deep tree must not run out
    QList<qsizetype> folders;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).isDir)
            folders.append(i);
    }
    std::deque<QFuture<Listing>> listings; // those of folders[next - listings.size()] to folders[next - 1]
    qsizetype next = 0;
    // Listings not taken when the walk leaves early are dropped; their tasks close their folders.
    const auto dropListings = qScopeGuard([&] {
        for (const QFuture<Listing> &pending : listings)
            m_listingsAhead -= pending.isValid() ? 1 : 0;
    });
    for (qsizetype k = 0; k < folders.size(); ++k) {
        while (next < folders.size() && next - k < listedAhead && m_listingsAhead < mostListingsAhead)
            listings.push_back(listAhead(fd, path, entries.at(folders.at(next++))));
        if (next == k) { // none to spare: the descent lists it itself
            listings.push_back(QFuture<Listing>());
            ++next;
        }
        QFuture<Listing> listing = std::move(listings.front());
        listings.pop_front();
        const FolderEntry &entry = entries.at(folders.at(k));
        const int sub = ::openat(fd, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sub < 0) {
            if (listing.isValid())
                --m_listingsAhead;
            continue;
        }
        // One folder of the descent is open at a time, however deep it goes: the way back
        // is "..", checked by identity, as a linked folder's ".." leads elsewhere.
        ::close(fd);
        const int done = scanFolderAt(scan, sub, path + QLatin1Char('/') + entry.decodedName, std::move(listing));
        fd = done >= 0 ? ::openat(done, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (done >= 0)
            ::close(done);
        if (fd < 0 || ::fstat(fd, &status) != 0 || FolderId{quint64(status.st_dev), quint64(status.st_ino)} != id) {
            if (fd >= 0)
                ::close(fd);
            fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::fstat(fd, &status) != 0 || FolderId{quint64(status.st_dev), quint64(status.st_ino)} != id)
                return fd; // replaced meanwhile: its own reports bring the rest
        }
    }
    // The folder's own watch reports its cards: no watch per file. A card changed after
    // the scan handed it over is reported, and read again, after the scan.
    scan.addFiles(fd, path, listing.cardNames, listing.cardDecodedNames);
    return fd;
}

AmicorVCard::Listing AmicorVCard::listFolder(int fd, const QString &path)
{
    Listing listing = listEntries(fd, path);
    for (const auto &[skipped, reason] : std::as_const(listing.skips))
        skip(skipped, reason);
    return listing;
}

QFuture<AmicorVCard::Listing> AmicorVCard::listAhead(int fd, const QString &path, const FolderEntry &entry)
{
    const int sub = ::openat(fd, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sub < 0)
        return QFuture<Listing>();
    ++m_listingsAhead;
    return QtConcurrent::run(QThreadPool::globalInstance(), [sub, subPath = QString(path + QLatin1Char('/') + entry.decodedName)] {
        Listing listing = listEntries(sub, subPath);
        ::close(sub);
        return listing;
    });
}

AmicorVCard::Listing AmicorVCard::listEntries(int fd, const QString &path)
{
    Listing listing;
    QList<FolderEntry> &entries = listing.entries;
    struct stat folderStatus;
    if (::fstat(fd, &folderStatus) == 0)
        listing.stamp = VCardFileStamp::of(folderStatus);
    const int listed = ::dup(fd);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        listing.stamp = VCardFileStamp();
        return listing;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.')) {
            removeIfStaleTemporary(fd, name);
            continue; // hidden, and "." and ".."
        }
        // A link may lead to a device, which is no card (/dev/zero would never end).
        bool isDir = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        struct stat status;
        if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && ::fstatat(fd, entry->d_name, &status, 0) == 0) {
            isDir = S_ISDIR(status.st_mode);
            isFile = S_ISREG(status.st_mode);
        }
        if (!isDir && !isFile)
            continue;
        // The writers change and delete only what lies inside the folder: a link out of
        // it is no card of the folder for the scan either.
        if (entry->d_type != DT_DIR && entry->d_type != DT_REG && leadsOut(path + QLatin1Char('/') + QFile::decodeName(name))) {
            listing.skips.append({path + QLatin1Char('/') + QFile::decodeName(name),
                                  QStringLiteral("skipping a link that leads out of the vCard folder:")});
            continue;
        }
        // A name that is no text in the file-name encoding (Latin-1 in a UTF-8 system)
        // would give a path that names no file: it is told, once, instead of dropped.
        // ASCII, most names, is the same text in every such encoding.
        const bool ascii = isAscii(name);
        const QString decoded = ascii ? QString::fromLatin1(name) : QFile::decodeName(name);
        if (!ascii && QFile::encodeName(decoded) != name) {
            listing.skips.append({path + QLatin1Char('/') + QString::fromLatin1(name.toPercentEncoding("/ ")),
                                  QStringLiteral("skipping a file whose name is not valid in the file-name encoding:")});
            continue;
        }
        entries.append({name, decoded, isDir, ascii, ascii ? foldedStart(name) : std::pair<quint64, quint64>()});
    }
    ::closedir(dir);
    // Two ASCII names compare as their bytes with the case of letters folded, which is what
    // the text comparison gives them, without its tables.
    // Their folded starts tell most of them apart without a look at the tables.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        if (a.ascii && b.ascii) {
            if (a.foldedStart != b.foldedStart)
                return a.foldedStart < b.foldedStart;
            return qstricmp(a.name.constData(), b.name.constData()) < 0;
        }
        return a.decodedName.compare(b.decodedName, Qt::CaseInsensitive) < 0;
    });
    for (const FolderEntry &entry : std::as_const(entries)) {
        if (isCardName(entry.decodedName)) {
            listing.cardNames.append(entry.name);
            listing.cardDecodedNames.append(entry.decodedName);
        }
    }
    return listing;
}

void AmicorVCard::readCard(const QString &path)
{
    QByteArray content;
    const VCardFolderFile::ReadResult result = VCardFolderFile::readFile(path, content);
    VCardScan::FileCards file = VCardScan::parse(path, result, content);
    content.clear();
    VCardCardKeys::instance().refresh();
    takeCards(file);
    announceBatch();
    VCardCardKeys::instance().save();
}

void AmicorVCard::takeCards(VCardScan::FileCards &file)
{
    const QString &path = file.path;
    switch (file.result) {
    case VCardFolderFile::ReadResult::Read:
        break;
    case VCardFolderFile::ReadResult::Unopenable:
        qWarning() << "error: couldn't open:" << path;
        return;
    case VCardFolderFile::ReadResult::TooLarge:
        // What was read of it before stays.
        skip(path, QStringLiteral("skipping a card file larger than 128 MiB:"));
        return;
    case VCardFolderFile::ReadResult::OutOfMemory:
        // What was read of it before stays. A worker read it: the warning is given here.
        VCardFolderFile::warnUnread(file.result, path);
        return;
    }
    if (!file.complete)
        return; // warned; what was read of it before stays
    QList<AbstractContact::Ptr> &cards = file.contacts;
    const auto cardAt = [&cards](qsizetype i) { return static_cast<VCardContact *>(cards.at(i).data()); };
    if (file.fromIndex)
        ++m_indexedFiles;
    else
        indexChanged();

    // A file without any card (plain text, a cut-off header, binary junk) is no contact.
    if (cards.isEmpty()) {
        forgetFile(path);
        skip(path, QStringLiteral("skipping a file that holds no vCard:"));
        return;
    }
    unskip(path);

    // The start's scan takes each file once, into a set that holds none of its cards: a file
    // of one card that keeps the file's URI, nearly every file, needs no comparison.
    if (!m_started && !file.plainUri.isNull() && !m_files.contains(path) && !VCardCardKeys::instance().keeps(path)) {
        keepStartRecord(file);
        addContact(file.plainUri, std::move(cards.first())); // the scan's copy is not used again
        return;
    }

    if (file.fromIndex) {
        // Unchanged since the index was written, with the keys they were given then.
        VCardCardKeys::instance().keepKeys(path);
        keepStartRecord(file);
    } else {
        // Each card keeps the key of the card it was, wherever it moved in the file. The
        // only card a file held matters only when the file gains cards.
        QList<VCardFile::Card> &parsed = file.cards;
        std::optional<VxContacts::Addressee> onlyCard;
        if (parsed.size() > 1 && !m_files.contains(path)) {
            const auto single = m_contacts.constFind(contactUri(path));
            if (single != m_contacts.cend())
                onlyCard = static_cast<const VCardContact *>(single.value().data())->heldEntry();
        }
        const QStringList warnings = VCardCardKeys::instance().keyCards(path, parsed, onlyCard ? &*onlyCard : nullptr);
        for (const QString &warning : warnings)
            qWarning().noquote() << warning;
        if (!warnings.isEmpty()) {
            m_unclearCards.append(warnings);
            Q_EMIT unclearCardsChanged();
        }
        // The workers keyed the cards as a first read does: a card keyed otherwise here
        // gets a contact of its key.
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const QString &key = parsed.at(i).key;
            if (key == cardAt(i)->cardKey())
                continue;
            auto *contact = new VCardContact(cardAt(i)->summary(), contactUri(path, key), key);
            contact->setStamp(file.stamp, cardAt(i)->textHash());
            cards[i] = AbstractContact::Ptr(contact);
            file.record.clear(); // of the keys the workers gave
        }
        keepStartRecord(file);
    }

    QList<ReadCard> read;
    read.reserve(cards.size());
    for (qsizetype i = 0; i < cards.size(); ++i)
        read.append({cardAt(i)->uri(), cardAt(i)->textHash()});
    // The first card's URI is the file's: read.at(0) spares cardsOf() making it again.
    const QList<ReadCard> before = cardsOf(path, read.at(0).uri);
    for (const ReadCard &old : before) {
        if (std::none_of(read.cbegin(), read.cend(), [&](const ReadCard &card) { return card.uri == old.uri; }))
            removeContact(old.uri);
    }
    if (read.size() > 1 || !cardAt(0)->cardKey().isEmpty())
        m_files.insert(path, read);
    else
        m_files.remove(path);

    for (qsizetype i = 0; i < cards.size(); ++i) {
        const QString &uri = read.at(i).uri;
        // Looked up without detaching: a copy of the map handed out by contacts() stays shared.
        const auto it = std::as_const(m_contacts).constFind(uri);
        if (it == m_contacts.cend()) {
            addContact(uri, cards.at(i));
            continue;
        }
        auto *contact = static_cast<VCardContact *>(it.value().data());
        contact->setStamp(file.stamp, read.at(i).textHash);
        // In an export only the cards that changed are announced, not a thousand rows for
        // one edit; a file of one card is announced at every read, as it always was.
        const auto known = std::find_if(before.cbegin(), before.cend(), [&](const ReadCard &card) { return card.uri == uri; });
        if (cards.size() > 1 && known != before.cend() && known->textHash == read.at(i).textHash)
            continue;
        contact->setSummary(cardAt(i)->summary());
        announceBatch();
        Q_EMIT contactChanged(uri, it.value());
    }
}

void AmicorVCard::forgetCard(const QString &path)
{
    const QString root = vcardsLocation();
    if (path == root || isAboveFolder(path)) {
        forgetFolder(root);
        awaitFolder();
        return;
    }
    const QFileInfo info(path);
    if (info.isFile())
        return; // back again, or replaced: the report that follows reads it
    unskip(path);

    // A folder that took the file's place is no card.
    if (forgetFile(path) || info.exists())
        return;
    forgetFolder(path);
}

void AmicorVCard::forgetFolder(const QString &path)
{
    // A folder that went away at once (moved out of the tree, or renamed) takes its cards
    // with it, whether or not the watcher reported each of them, and may come back under
    // another path.
    const QString folderPrefix = path + QLatin1Char('/');
    const QString prefix = contactUri(folderPrefix);
    QStringList gone;
    for (auto it = std::as_const(m_contacts).lowerBound(prefix); it != m_contacts.cend() && it.key().startsWith(prefix);
         ++it) {
        gone.append(it.key());
    }
    for (const QString &goneUri : std::as_const(gone))
        removeContact(goneUri);
    m_files.removeIf([&](const QHash<QString, QList<ReadCard>>::iterator &it) { return it.key().startsWith(folderPrefix); });
    const auto before = m_skipped.size();
    m_skipped.removeIf([&](const QMap<QString, QString>::iterator &it) { return it.key().startsWith(folderPrefix); });
    if (m_skipped.size() != before)
        Q_EMIT skippedFilesChanged();

    m_folderPaths.removeIf([&](const QHash<FolderId, QString>::iterator &it) {
        return it.value() == path || it.value().startsWith(folderPrefix);
    });
}

bool AmicorVCard::forgetFile(const QString &path)
{
    const QList<ReadCard> cards = cardsOf(path);
    m_files.remove(path);
    bool removed = false;
    for (const ReadCard &card : cards)
        removed |= removeContact(card.uri);
    return removed;
}

QList<AmicorVCard::ReadCard> AmicorVCard::cardsOf(const QString &path, const QString &fileUri) const
{
    const auto it = m_files.constFind(path);
    if (it != m_files.cend())
        return *it;
    const QString uri = fileUri.isNull() ? contactUri(path) : fileUri;
    if (m_contacts.contains(uri))
        return {{uri, 0}};
    return {};
}

bool AmicorVCard::removeContact(const QString &uri)
{
    // Looked up first: removing from a map still shared with a copy handed out by
    // contacts() copies it, also when the key is not there.
    if (!m_contacts.contains(uri))
        return false;
    m_contacts.remove(uri);
    indexChanged();
    announceBatch();
    Q_EMIT contactRemoved(uri);
    return true;
}

void AmicorVCard::addContact(const QString &uri, AbstractContact::Ptr contact)
{
    // A scan hands the files over in about the order of their URIs: the end is the hint,
    // which the map checks with one comparison and searches past only when it is wrong.
    Q_ASSERT(!m_contacts.contains(uri));
    // The contact, the map and the announcement share the one URI string. The contact is
    // moved in, not copied: raising its count would fetch a contact a worker made into
    // this thread's cache.
    const auto it = m_contacts.insert(std::as_const(m_contacts).cend(), uri, AbstractContact::Ptr());
    *it = std::move(contact);
    // Nobody can listen while the constructor reads the folder.
    if (m_started)
        announceAdded(uri, *it);
}

void AmicorVCard::indexChanged()
{
    // At the start, the index is written once the scan is done.
    m_indexStale = true;
    if (m_started && !m_indexWrite.isActive())
        m_indexWrite.start();
}

void AmicorVCard::writeIndex()
{
    m_indexWrite.stop();
    // The start's write must not land over this newer one.
    finishStartWrite();
    VCardIndex::Builder index(VCardIndex::location(), vcardsLocation());
    const auto addCard = [&index](const VCardContact *contact) {
        // Read in place where it is held: copying its texts would touch each one's count.
        if (const VCardSummary *held = contact->heldSummary())
            index.addCard(contact->cardKey(), contact->textHash(), *held);
        else
            index.addCard(contact->cardKey(), contact->textHash(), contact->summary());
    };
    // A file of several cards is written whole where its first contact comes.
    QSet<QString> written;
    for (auto it = m_contacts.cbegin(); it != m_contacts.cend(); ++it) {
        const auto *contact = static_cast<const VCardContact *>(it.value().data());
        // The path, viewed in the URI: made as a text of its own only to look for a file of several.
        const qsizetype keyPart = contact->cardKey().isEmpty() ? 0 : contact->cardKey().size() + 1;
        const QStringView path = QStringView(it.key()).sliced(uriPrefix.size(), it.key().size() - uriPrefix.size() - keyPart);
        const auto several = m_files.isEmpty() ? m_files.cend() : m_files.constFind(path.toString());
        if (several == m_files.cend()) {
            index.beginFile(path, contact->stamp(), 1);
            addCard(contact);
            continue;
        }
        if (written.contains(several.key()))
            continue;
        written.insert(several.key());
        QList<const VCardContact *> cards;
        for (const ReadCard &card : *several) {
            const auto known = m_contacts.constFind(card.uri);
            if (known != m_contacts.cend())
                cards.append(static_cast<const VCardContact *>(known.value().data()));
        }
        index.beginFile(path, contact->stamp(), cards.size());
        for (const VCardContact *card : std::as_const(cards))
            addCard(card);
    }
    // A failure (a read-only or full data folder) costs the next start its speed only;
    // the write is tried once more at the end.
    m_indexStale = !index.commit();
}

void AmicorVCard::awaitFolder()
{
    // The vCard folder is gone (deleted, moved away): the nearest folder above it that is
    // still there is watched, so that its coming back, under the same path, is seen.
    const QString root = vcardsLocation();
    if (QFileInfo(root).isDir()) {
        if (!m_awaitedFrom.isEmpty())
            m_watcher->removeDir(m_awaitedFrom);
        m_awaitedFrom.clear();
        scanFolder(QFileInfo(root));
        return;
    }
    QString above = QFileInfo(root).path();
    while (!QFileInfo(above).isDir() && above != QFileInfo(above).path())
        above = QFileInfo(above).path();
    if (above == m_awaitedFrom)
        return;
    if (!m_awaitedFrom.isEmpty())
        m_watcher->removeDir(m_awaitedFrom);
    // Remembered only once watched, so that the next call tries again.
    m_awaitedFrom.clear();
    if (m_watcher->addDir(above, VxDirWatch::IncludeSubfolders))
        m_awaitedFrom = above;
}

QStringList AmicorVCard::skippedFiles() const
{
    QStringList skipped;
    for (auto it = m_skipped.cbegin(); it != m_skipped.cend(); ++it)
        skipped.append(it.value() + QLatin1String(" \"") + it.key() + QLatin1Char('"'));
    return skipped;
}

void AmicorVCard::skip(const QString &path, const QString &reason)
{
    const auto known = m_skipped.constFind(path);
    if (known != m_skipped.cend() && *known == reason)
        return; // told once
    m_skipped.insert(path, reason);
    qWarning().noquote() << reason << QStringLiteral("\"%1\"").arg(path);
    Q_EMIT skippedFilesChanged();
}

void AmicorVCard::unskip(const QString &path)
{
    if (m_skipped.remove(path))
        Q_EMIT skippedFilesChanged();
}

bool AmicorVCard::leadsOut(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(vcardsLocation()).canonicalFilePath();
    return !target.isEmpty() && !root.isEmpty() && target != root && !target.startsWith(root + QLatin1Char('/'));
}

void AmicorVCard::removeIfStaleTemporary(int fd, const QByteArray &name)
{
    // Files this source writes aside before renaming them into place (".contact.vcard." and
    // seven letters or digits, see VCardFolderFile), and the card keys' (QSaveFile's six),
    // left behind when a writer was killed. One younger than a minute may still be written.
    // Made per call, as folders are listed on several threads at once; hidden files are few.
    const QRegularExpression temporary(QStringLiteral("^\\.(.+\\.(vcf|vcard)\\.[0-9a-z]{7}|amicor-cardkeys\\.[0-9A-Za-z]{6})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    if (!temporary.match(QString::fromLatin1(name)).hasMatch())
        return;
    struct stat status;
    if (::fstatat(fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return;
    if (QDateTime::currentSecsSinceEpoch() - status.st_mtim.tv_sec > 60)
        ::unlinkat(fd, name.constData(), 0);
}

void AmicorVCard::onDirty(const QString &path)
{
    // On the way back of the vCard folder: a folder above it, or the folder itself.
    if (!m_awaitedFrom.isEmpty() && (path == vcardsLocation() || isAboveFolder(path))) {
        awaitFolder();
        return;
    }
    const QFileInfo info(path);
    if (info.isSymLink() && leadsOut(path)) {
        forgetFile(path);
        skip(path, QStringLiteral("skipping a link that leads out of the vCard folder:"));
        return;
    }
    if (info.isFile()) {
        if (isFollowed(path, false))
            readCard(path);
        return;
    }
    // A card replaced by a folder is gone, also when the watcher merged the deletion
    // into this report.
    forgetFile(path);
    if (isFollowed(path, true))
        scanFolder(info);
}

#include "moc_amicorvcard.cpp"
