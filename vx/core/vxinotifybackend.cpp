// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxinotifybackend_p.h"

// The limits are counted on every platform, so that the testing aids exist everywhere.
namespace {
// The kernel's limits are per user, so what the tests simulate is counted per process.
QBasicAtomicInt s_watchLimit = Q_BASIC_ATOMIC_INITIALIZER(-1);
QBasicAtomicInt s_inotifyUnavailable = Q_BASIC_ATOMIC_INITIALIZER(0);
QBasicAtomicInt s_warnedInstance = Q_BASIC_ATOMIC_INITIALIZER(0);
QBasicAtomicInt s_warnedWatches = Q_BASIC_ATOMIC_INITIALIZER(0);
} // namespace

void vxDirWatchSetWatchLimitForTesting(int maxWatches)
{
    s_watchLimit.storeRelaxed(maxWatches);
    s_warnedWatches.storeRelaxed(0);
}

void vxDirWatchSetInotifyUnavailableForTesting(bool unavailable)
{
    s_inotifyUnavailable.storeRelaxed(unavailable ? 1 : 0);
    s_warnedInstance.storeRelaxed(0);
}

#ifdef Q_OS_LINUX

#include "vxfilesystemwatcherbackend_p.h"

#include <QtCore/QFile>
#include <QtCore/QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace {

QBasicAtomicInt s_watchCount = Q_BASIC_ATOMIC_INITIALIZER(0);

bool firstTime(QBasicAtomicInt &warned)
{
    return warned.testAndSetRelaxed(0, 1);
}

} // namespace

std::unique_ptr<VxInotifyBackend> VxInotifyBackend::create(VxDirWatchPrivate *d, QObject *owner)
{
    int fd = -1;
    int error = EMFILE;
    if (!s_inotifyUnavailable.loadRelaxed()) {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        error = errno;
    }
    if (fd < 0) {
        if (firstTime(s_warnedInstance))
            qCWarning(lcVxDirWatch) << "could not create an inotify instance, falling back to QFileSystemWatcher:"
                                    << qt_error_string(error);
        else
            qCDebug(lcVxDirWatch) << "no inotify instance:" << qt_error_string(error);
        return nullptr;
    }
    return std::unique_ptr<VxInotifyBackend>(new VxInotifyBackend(d, owner, fd));
}

VxInotifyBackend::~VxInotifyBackend()
{
    delete m_notifier;
    ::close(m_fd);
    s_watchCount.fetchAndSubRelaxed(int(m_paths.size()));
}

bool VxInotifyBackend::watchDir(const QString &path, int fd)
{
    // Through the descriptor's entry in /proc the kernel finds the folder at once.
    const QByteArray encoded = QFile::encodeName(path);
    const QByteArray byDescriptor = "/proc/self/fd/" + QByteArray::number(fd);
    int wd = fd >= 0 ? inotify_add_watch(m_fd, byDescriptor.constData(), WatchMask) : -1;
    if (wd < 0)
        wd = inotify_add_watch(m_fd, encoded.constData(), WatchMask);
    int error = wd < 0 ? errno : 0;
    // A second path to a folder already watched (a symbolic link) gets the same descriptor.
    if (wd >= 0 && !m_paths.contains(wd)) {
        const int limit = s_watchLimit.loadRelaxed();
        if (limit >= 0 && s_watchCount.loadRelaxed() >= limit) {
            inotify_rm_watch(m_fd, wd);
            wd = -1;
            error = ENOSPC;
        } else {
            s_watchCount.ref();
        }
    }
    if (wd < 0 && error == ENOSPC)
        return pollDir(path);
    if (wd < 0) {
        warnWatchFailed(path, error);
        return false;
    }
    m_paths[wd].append(path);
    m_descriptors.insert(path, wd);
    return true;
}

void VxInotifyBackend::unwatchDir(const QString &path)
{
    if (m_polled.remove(path)) {
        m_poller->unwatchDir(path);
        return;
    }
    const auto it = m_descriptors.constFind(path);
    if (it == m_descriptors.cend())
        return;
    const int wd = *it;
    m_descriptors.erase(it);
    QStringList &paths = m_paths[wd];
    paths.removeOne(path);
    if (paths.isEmpty()) {
        m_paths.remove(wd);
        // Fails harmlessly when the kernel already dropped the watch with the folder.
        inotify_rm_watch(m_fd, wd);
        s_watchCount.deref();
    }
}

void VxInotifyBackend::fileAdded(const QString &dirPath, const QString &name)
{
    if (m_polled.contains(dirPath))
        m_poller->fileAdded(dirPath, name);
}

void VxInotifyBackend::fileRemoved(const QString &dirPath, const QString &name)
{
    if (m_polled.contains(dirPath))
        m_poller->fileRemoved(dirPath, name);
}

VxInotifyBackend::VxInotifyBackend(VxDirWatchPrivate *d, QObject *owner, int fd)
    : m_d(d)
    , m_owner(owner)
    , m_fd(fd)
    , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, owner))
{
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readEvents(); });
}

void VxInotifyBackend::warnWatchFailed(const QString &path, int error)
{
    switch (error) {
    case ENOENT:
        qCDebug(lcVxDirWatch) << "folder does not exist, not watching:" << path;
        break;
    case ENOTDIR:
        qCWarning(lcVxDirWatch) << "not a folder, not watching:" << path;
        break;
    default:
        qCWarning(lcVxDirWatch) << "could not watch:" << path << qt_error_string(error);
        break;
    }
}

/*
    Past the watch limit a folder is listed again periodically rather than left
    unwatched. The warning, once per process, waits for the event loop, so that it
    counts the folders of the whole tree being added rather than the first.
*/
bool VxInotifyBackend::pollDir(const QString &path)
{
    if (!m_poller) {
        m_poller = std::make_unique<VxFileSystemWatcherBackend>(m_d, m_owner,
                                                                VxFileSystemWatcherBackend::Mode::Polled);
    }
    if (!m_poller->watchDir(path, -1))
        return false;
    m_polled.insert(path);
    if (firstTime(s_warnedWatches)) {
        QMetaObject::invokeMethod(m_notifier, [this] {
            qCWarning(lcVxDirWatch).nospace()
                << "inotify watch limit reached (fs.inotify.max_user_watches): " << m_polled.size()
                << " folders are listed every " << VxFileSystemWatcherBackend::pollIntervalMs() / 1000.0
                << " s instead";
        }, Qt::QueuedConnection);
    } else {
        qCDebug(lcVxDirWatch) << "inotify watch limit reached, polling:" << path;
    }
    return true;
}

void VxInotifyBackend::readEvents()
{
    for (int reads = 0; reads < MaxReadsPerWakeUp; ++reads) {
        const ssize_t length = ::read(m_fd, m_buffer, sizeof m_buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(m_buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            handleEvent(*event);
        }
    }
    m_d->flush();
}

void VxInotifyBackend::handleEvent(const inotify_event &event)
{
    if (event.mask & IN_Q_OVERFLOW) {
        m_d->overflowed();
        return;
    }
    const auto it = m_paths.constFind(event.wd);
    if (it == m_paths.cend())
        return; // a watch removed a moment ago
    // The handlers may end watches: work on a copy.
    const QStringList paths = *it;
    const uint32_t mask = event.mask;

    if (event.len > 0 && event.name[0]) {
        using Change = VxDirWatchPrivate::Change;
        const QString name = QFile::decodeName(event.name);
        const bool isDir = mask & IN_ISDIR;
        for (const QString &path : paths) {
            if (mask & (IN_CREATE | IN_MOVED_TO))
                m_d->entryChanged(path, name, Change::Appeared, isDir);
            if (mask & IN_CLOSE_WRITE)
                m_d->entryChanged(path, name, Change::Written, isDir);
            if (mask & IN_ATTRIB)
                m_d->entryChanged(path, name, Change::AttributesChanged, isDir);
            if (mask & IN_DELETE)
                m_d->entryChanged(path, name, Change::Removed, isDir);
            if (mask & IN_MOVED_FROM)
                m_d->entryChanged(path, name, Change::MovedAway, isDir);
        }
        return;
    }
    for (const QString &path : paths) {
        if (mask & IN_ATTRIB)
            m_d->dirAttributesChanged(path);
        // A folder can only be deleted once empty, and its entries were reported on the way.
        if (mask & IN_DELETE_SELF)
            m_d->dirVanished(path, true);
        else if (mask & (IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))
            m_d->dirVanished(path, false);
    }
}

#endif // Q_OS_LINUX
