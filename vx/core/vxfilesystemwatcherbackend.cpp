// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxfilesystemwatcherbackend_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTimer>

#include <utility>

namespace {
// Milliseconds between two listings, shared by the whole process and atomic because watchers may
// live on different threads. A polled backend reads it once, when it is constructed.
QBasicAtomicInt s_pollIntervalMs = Q_BASIC_ATOMIC_INITIALIZER(5000);
} // namespace

void vxDirWatchSetPollIntervalForTesting(int milliseconds)
{
    s_pollIntervalMs.storeRelaxed(milliseconds);
}

// One of m_watcher and m_timer is set and the other stays null; the other methods test these
// pointers to tell the modes apart.
VxFileSystemWatcherBackend::VxFileSystemWatcherBackend(VxDirWatchPrivate *d, QObject *owner, Mode mode)
    : m_d(d)
    , m_watcher(mode == Mode::Notified ? new QFileSystemWatcher(owner) : nullptr)
    , m_timer(mode == Mode::Polled ? new QTimer(owner) : nullptr)
{
    if (m_timer) {
        m_timer->setInterval(s_pollIntervalMs.loadRelaxed());
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
            // A tick can't tell which folder changed, so it marks them all. It already comes from
            // the event loop, so the rescan runs directly instead of being queued.
            for (auto it = m_listings.cbegin(); it != m_listings.cend(); ++it)
                m_pending.insert(it.key());
            rescanPending();
        });
        return;
    }
    QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher,
                     [this](const QString &path) { schedule(path); });
    // A change of a file becomes a rescan of its folder, so that writes are found by the same
    // comparison as everything else.
    QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_watcher,
                     [this](const QString &path) { schedule(QFileInfo(path).path()); });
}

int VxFileSystemWatcherBackend::pollIntervalMs()
{
    return s_pollIntervalMs.loadRelaxed();
}

VxFileSystemWatcherBackend::~VxFileSystemWatcherBackend()
{
    // The connected lambdas and a queued rescan capture this and have these objects as their
    // context: deleting them here, before their owner would, keeps a late call from reaching a
    // dead backend.
    delete m_watcher;
    delete m_timer;
}

bool VxFileSystemWatcherBackend::watchDir(const QString &path, int fd)
{
    Q_UNUSED(fd)
    const QFileInfo info(path);
    if (!info.isDir()) {
        if (info.exists())
            qCWarning(lcVxDirWatch) << "not a folder, not watching:" << path;
        else
            qCDebug(lcVxDirWatch) << "folder does not exist, not watching:" << path;
        return false;
    }
    if (m_watcher && !m_watcher->addPath(path)) {
        qCWarning(lcVxDirWatch) << "could not watch:" << path;
        return false;
    }
    if (m_timer && !m_timer->isActive())
        m_timer->start();
    // The baseline for the first rescan: entries that exist already are not reported as created.
    m_listings.insert(path, listing(path));
    const QString canonical = info.canonicalFilePath();
    m_canonicalPaths.insert(path, canonical);
    m_aliases.insert(canonical, path);
    return true;
}

void VxFileSystemWatcherBackend::unwatchDir(const QString &path)
{
    if (m_watcher)
        m_watcher->removePath(path);
    m_listings.remove(path);
    // Uses the path resolved by watchDir(), as a folder that is gone can't be resolved any more.
    // Other aliases of the same folder stay.
    m_aliases.remove(m_canonicalPaths.take(path), path);
    const QSet<QString> names = m_files.take(path);
    for (const QString &name : names)
        unwatchFile(VxDirWatchPrivate::childPath(path, name));
    if (m_timer && m_listings.isEmpty())
        m_timer->stop();
}

void VxFileSystemWatcherBackend::fileAdded(const QString &dirPath, const QString &name)
{
    m_files[dirPath].insert(name);
    watchFile(VxDirWatchPrivate::childPath(dirPath, name));
}

void VxFileSystemWatcherBackend::fileRemoved(const QString &dirPath, const QString &name)
{
    const auto it = m_files.find(dirPath);
    if (it != m_files.end() && it->remove(name))
        unwatchFile(VxDirWatchPrivate::childPath(dirPath, name));
}

VxFileSystemWatcherBackend::Listing VxFileSystemWatcherBackend::listing(const QString &dirPath)
{
    Listing result;
    // Hidden and System bring in dot files, dangling links and sockets, which would otherwise come
    // and go unnoticed.
    const QFileInfoList entries = QDir(dirPath).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    result.reserve(entries.size());
    for (const QFileInfo &entry : entries) {
        result.insert(entry.fileName(),
                      {entry.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(), entry.size(),
                       entry.permissions(), entry.isDir()});
    }
    return result;
}

// Polled, a file's writes show in its folder's listing.
void VxFileSystemWatcherBackend::watchFile(const QString &path)
{
    // A missing file can't be watched yet; rescan() calls this again once its name appears.
    if (m_watcher && QFileInfo::exists(path))
        m_watcher->addPath(path);
}

void VxFileSystemWatcherBackend::unwatchFile(const QString &path)
{
    if (m_watcher)
        m_watcher->removePath(path);
}

void VxFileSystemWatcherBackend::schedule(const QString &dirPath)
{
    // Only the first folder of a burst queues a rescan; those that follow join the set before it
    // runs.
    const bool first = m_pending.isEmpty();
    m_pending.insert(dirPath);
    // QFileSystemWatcher may report a folder under only one of the paths that lead to it.
    const auto canonical = m_canonicalPaths.constFind(dirPath);
    if (canonical != m_canonicalPaths.cend()) {
        // Equal keys are adjacent in a QMultiHash. With /data and a link /link to it both watched,
        // a report for either marks both.
        for (auto it = m_aliases.constFind(*canonical); it != m_aliases.cend() && it.key() == *canonical; ++it)
            m_pending.insert(*it);
    }
    if (first)
        QMetaObject::invokeMethod(m_watcher, [this] { rescanPending(); }, Qt::QueuedConnection);
}

void VxFileSystemWatcherBackend::rescanPending()
{
    QStringList folders(m_pending.cbegin(), m_pending.cend());
    // Emptied before the rescans, so that a folder scheduled from now on queues a new pass.
    m_pending.clear();
    // Puts a folder before those below it: /a is found gone before /a/b is looked at.
    folders.sort();
    for (const QString &folder : std::as_const(folders))
        rescan(folder);
    // One flush for all folders merges their reports into one burst. It stays last, because a slot
    // may delete the watcher and this object with it.
    m_d->flush();
}

void VxFileSystemWatcherBackend::rescan(const QString &dirPath)
{
    using Change = VxDirWatchPrivate::Change;
    const auto it = m_listings.find(dirPath);
    // The watch ended after the folder was scheduled, perhaps during this very pass.
    if (it == m_listings.end())
        return;
    if (!QFileInfo(dirPath).isDir()) {
        m_d->dirVanished(dirPath, false);
        return;
    }
    // The new listing is stored before anything is reported, so each difference is reported once
    // and the iterator isn't needed after a handler has run.
    const Listing before = std::exchange(*it, listing(dirPath));
    const Listing after = *it; // a copy: the handlers may end watches
    const QSet<QString> files = m_files.value(dirPath);

    // The listing doesn't tell a removal from a move away: report the entries inside as well.
    for (auto old = before.cbegin(); old != before.cend(); ++old) {
        // Losses go first: a file renamed from a to b gives a moved away, then b appeared.
        if (!after.contains(old.key()))
            m_d->entryChanged(dirPath, old.key(), Change::MovedAway, old->isDir);
    }
    for (auto now = after.cbegin(); now != after.cend(); ++now) {
        const auto old = before.constFind(now.key());
        if (old == before.cend()) {
            // QFileSystemWatcher drops a file once it is deleted, so one that comes back has to be
            // added again.
            if (files.contains(now.key()))
                watchFile(VxDirWatchPrivate::childPath(dirPath, now.key()));
            // An entry gives at most one change per pass: a file grown from 10 to 12 bytes and
            // also chmodded is only Written. A folder's own time and size are ignored, as they
            // move with its entries.
            m_d->entryChanged(dirPath, now.key(), Change::Appeared, now->isDir);
        } else if (!now->isDir && (now->modified != old->modified || now->size != old->size)) {
            m_d->entryChanged(dirPath, now.key(), Change::Written, false);
        } else if (now->permissions != old->permissions) {
            m_d->entryChanged(dirPath, now.key(), Change::AttributesChanged, now->isDir);
        }
    }
}
