// SPDX-License-Identifier: LGPL-2.1-or-later
#include "amicorvcard.h"

#include "vcardcontact.h"

#include <vxdirwatch.h>

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <QtCore/QScopeGuard>

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using Amicor::AbstractContact;

namespace
{
const QLatin1String uriPrefix("vcard:/");

/*
    The whole content of \a path, if it is a regular file at the moment of opening: the
    scan's listing may be stale, and a FIFO put in a card's place would block the thread
    in open(). One read() by the size the check gave, on a plain descriptor: for thousands
    of small files QFile's own checks would cost more system calls than the reading itself.
    A file that grows meanwhile is being written to, and its report reads it again.
*/
std::optional<QByteArray> readRegularFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    // A size of 0 may be a file that doesn't know its size: then read to the end.
    const qsizetype expected = qsizetype(status.st_size);
    QByteArray data(expected > 0 ? expected : 4096, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == data.size())
            data.resize(data.size() * 2);
        const ssize_t got = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        done += got;
        if (got == 0 || (expected > 0 && done >= expected))
            break;
    }
    data.truncate(done);
    return data;
#else
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
#endif
}

bool isCardName(const QString &name)
{
    return name.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".vcard"), Qt::CaseInsensitive);
}
}

AmicorVCard::AmicorVCard()
    : m_watcher(new VxDirWatch(this))
{
    const QString folder = vcardsLocation();
    QDir().mkpath(folder); // a folder that can't be made simply yields no contacts
    scanFolder(QFileInfo(folder));
    emitInitialFetchComplete(true);

    connect(m_watcher, &VxDirWatch::dirty, this, &AmicorVCard::onDirty);
    connect(m_watcher, &VxDirWatch::created, this, &AmicorVCard::onDirty);
    connect(m_watcher, &VxDirWatch::deleted, this, &AmicorVCard::forgetCard);
}

AmicorVCard::~AmicorVCard() = default;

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

QString AmicorVCard::contactUri(const QString &path)
{
    return uriPrefix + path;
}

void AmicorVCard::scanFolder(const QFileInfo &folder)
{
    // A report can name a path that is no folder (any more): nothing to list or watch.
    if (!folder.isDir())
        return;

    // Links to folders are followed, but every folder is read under one path only, the
    // first that led to it: a link back up the tree would otherwise make the descent
    // endless, and one across the tree would give each card beneath it a second contact.
    const QString path = folder.absoluteFilePath();
    const QString canonical = folder.canonicalFilePath();
    if (canonical.isEmpty())
        return;
    const auto known = std::as_const(m_folderPaths).find(canonical);
    if (known == m_folderPaths.cend())
        m_folderPaths.insert(canonical, path);
    else if (*known != path)
        return;

    // Watched before it is listed, so that an entry made while the scan runs is reported
    // rather than missed.
    m_watcher->addDir(path, VxDirWatch::WatchFiles | VxDirWatch::WatchSubDirs);

    // One listing serves both passes: subfolders first (depth first), then the cards.
    // A folder whose name looks like a card is passed on too, and fails to open.
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            scanFolder(entry);
    }
    for (const QFileInfo &entry : entries) {
        // A link may lead to a device, which is no card (/dev/zero would never end); the
        // type is known from the listing, so this costs nothing.
        if ((entry.isFile() || entry.isDir()) && isCardName(entry.fileName()))
            readCard(entry.absoluteFilePath());
    }
}

void AmicorVCard::readCard(const QString &path)
{
    m_watcher->addFile(path);

    const std::optional<QByteArray> content = readRegularFile(path);
    if (!content) {
        qWarning() << "error: couldn't open:" << path;
        return;
    }
    const VxContacts::Addressee entry = m_converter.parseVCard(*content);

    const QString uri = contactUri(path);
    // Looked up without detaching: a copy of the map handed out by contacts() stays shared.
    const auto it = std::as_const(m_contacts).find(uri);
    if (it == m_contacts.cend()) {
        const AbstractContact::Ptr contact(new VCardContact(entry, QUrl::fromLocalFile(path)));
        m_contacts.insert(uri, contact);
        Q_EMIT contactAdded(uri, contact);
        return;
    }
    auto *contact = static_cast<VCardContact *>(it.value().data());
    contact->setEntry(entry);
    contact->setLocation(QUrl::fromLocalFile(path));
    Q_EMIT contactChanged(uri, it.value());
}

void AmicorVCard::forgetCard(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile())
        return; // back again, or replaced: the report that follows reads it

    // A folder that took the file's place is no card.
    const QString uri = contactUri(path);
    if (removeContact(uri) || info.exists())
        return;

    // A folder that went away at once (moved out of the tree, or renamed) takes its cards
    // with it, whether or not the watcher reported each of them, and may come back under
    // another path.
    const QString prefix = uri + QLatin1Char('/');
    QStringList gone;
    for (auto it = std::as_const(m_contacts).lowerBound(prefix); it != m_contacts.cend() && it.key().startsWith(prefix);
         ++it) {
        gone.append(it.key());
    }
    for (const QString &goneUri : std::as_const(gone))
        removeContact(goneUri);

    const QString folderPrefix = path + QLatin1Char('/');
    m_folderPaths.removeIf([&](const QHash<QString, QString>::iterator &it) {
        return it.value() == path || it.value().startsWith(folderPrefix);
    });
}

bool AmicorVCard::removeContact(const QString &uri)
{
    // Looked up first: removing from a map still shared with a copy handed out by
    // contacts() copies it, also when the key is not there.
    if (!m_contacts.contains(uri))
        return false;
    m_contacts.remove(uri);
    Q_EMIT contactRemoved(uri);
    return true;
}

void AmicorVCard::onDirty(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile()) {
        readCard(path);
        return;
    }
    // A card replaced by a folder is gone, also when the watcher merged the deletion
    // into this report.
    removeContact(contactUri(path));
    scanFolder(info);
}

#include "moc_amicorvcard.cpp"
