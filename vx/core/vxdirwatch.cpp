// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxdirwatch.h"
#include "vxdirwatch_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>
#include <functional>
#include <utility>

#ifdef Q_OS_LINUX
#include <QtCore/QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcVxDirWatch, "vx.dirwatch", QtInfoMsg)

namespace {

// The kernel's limits are per user, so what the tests simulate is counted per process.
QBasicAtomicInt s_watchLimit = Q_BASIC_ATOMIC_INITIALIZER(-1);
QBasicAtomicInt s_inotifyUnavailable = Q_BASIC_ATOMIC_INITIALIZER(0);
QBasicAtomicInt s_warnedInstance = Q_BASIC_ATOMIC_INITIALIZER(0);
QBasicAtomicInt s_warnedWatches = Q_BASIC_ATOMIC_INITIALIZER(0);
// How often folders that got no inotify watch are listed again.
QBasicAtomicInt s_pollIntervalMs = Q_BASIC_ATOMIC_INITIALIZER(5000);

QString cleanedAbsolutePath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString childPath(const QString &dirPath, const QString &name)
{
    if (dirPath.endsWith(u'/'))
        return dirPath + name;
    return dirPath + u'/' + name;
}

} // namespace

namespace {

/*
    QFileSystemWatcher reports only that something in a folder changed; the names come
    from comparing the folder's listing with the previous one. Files added with addFile()
    are also given to QFileSystemWatcher, as not every platform reports writes to a file
    as a change of its folder. Its signals are handled from the event loop, all folders
    changed by then in one go: the consumer may then delete the watcher from its slots.

    Polled, the backend lists every folder again at each tick of a timer instead: what
    follows the folders that the system could give no watch (past inotify's limit, where
    QFileSystemWatcher would need the same watches).
*/
class VxFileSystemWatcherBackend final : public VxDirWatchBackend
{
public:
    enum class Mode { Notified, Polled };

    VxFileSystemWatcherBackend(VxDirWatchPrivate *d, QObject *owner, Mode mode = Mode::Notified)
        : m_d(d)
        , m_watcher(mode == Mode::Notified ? new QFileSystemWatcher(owner) : nullptr)
        , m_timer(mode == Mode::Polled ? new QTimer(owner) : nullptr)
    {
        if (m_timer) {
            m_timer->setInterval(s_pollIntervalMs.loadRelaxed());
            QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] {
                for (auto it = m_listings.cbegin(); it != m_listings.cend(); ++it)
                    m_pending.insert(it.key());
                rescanPending();
            });
            return;
        }
        QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher,
                         [this](const QString &path) { schedule(path); });
        QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, m_watcher,
                         [this](const QString &path) { schedule(QFileInfo(path).path()); });
    }

    static int pollIntervalMs() { return s_pollIntervalMs.loadRelaxed(); }

    ~VxFileSystemWatcherBackend() override
    {
        delete m_watcher;
        delete m_timer;
    }

    bool watchDir(const QString &path, int fd) override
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
        m_listings.insert(path, listing(path));
        const QString canonical = info.canonicalFilePath();
        m_canonicalPaths.insert(path, canonical);
        m_aliases.insert(canonical, path);
        return true;
    }

    void unwatchDir(const QString &path) override
    {
        if (m_watcher)
            m_watcher->removePath(path);
        m_listings.remove(path);
        m_aliases.remove(m_canonicalPaths.take(path), path);
        const QSet<QString> names = m_files.take(path);
        for (const QString &name : names)
            unwatchFile(childPath(path, name));
        if (m_timer && m_listings.isEmpty())
            m_timer->stop();
    }

    void fileAdded(const QString &dirPath, const QString &name) override
    {
        m_files[dirPath].insert(name);
        watchFile(childPath(dirPath, name));
    }

    void fileRemoved(const QString &dirPath, const QString &name) override
    {
        const auto it = m_files.find(dirPath);
        if (it != m_files.end() && it->remove(name))
            unwatchFile(childPath(dirPath, name));
    }

private:
    struct EntryState {
        qint64 modified;
        qint64 size;
        QFile::Permissions permissions;
        bool isDir;
    };
    using Listing = QHash<QString, EntryState>;

    static Listing listing(const QString &dirPath)
    {
        Listing result;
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
    void watchFile(const QString &path)
    {
        if (m_watcher && QFileInfo::exists(path))
            m_watcher->addPath(path);
    }
    void unwatchFile(const QString &path)
    {
        if (m_watcher)
            m_watcher->removePath(path);
    }

    void schedule(const QString &dirPath)
    {
        const bool first = m_pending.isEmpty();
        m_pending.insert(dirPath);
        // QFileSystemWatcher may report a folder under only one of the paths that lead to it.
        const auto canonical = m_canonicalPaths.constFind(dirPath);
        if (canonical != m_canonicalPaths.cend()) {
            for (auto it = m_aliases.constFind(*canonical); it != m_aliases.cend() && it.key() == *canonical; ++it)
                m_pending.insert(*it);
        }
        if (first)
            QMetaObject::invokeMethod(m_watcher, [this] { rescanPending(); }, Qt::QueuedConnection);
    }

    void rescanPending()
    {
        QStringList folders(m_pending.cbegin(), m_pending.cend());
        m_pending.clear();
        folders.sort();
        for (const QString &folder : std::as_const(folders))
            rescan(folder);
        m_d->flush();
    }

    void rescan(const QString &dirPath)
    {
        using Change = VxDirWatchPrivate::Change;
        const auto it = m_listings.find(dirPath);
        if (it == m_listings.end())
            return;
        if (!QFileInfo(dirPath).isDir()) {
            m_d->dirVanished(dirPath, false);
            return;
        }
        const Listing before = std::exchange(*it, listing(dirPath));
        const Listing after = *it; // a copy: the handlers may end watches
        const QSet<QString> files = m_files.value(dirPath);

        // The listing doesn't tell a removal from a move away: report the entries inside as well.
        for (auto old = before.cbegin(); old != before.cend(); ++old) {
            if (!after.contains(old.key()))
                m_d->entryChanged(dirPath, old.key(), Change::MovedAway, old->isDir);
        }
        for (auto now = after.cbegin(); now != after.cend(); ++now) {
            const auto old = before.constFind(now.key());
            if (old == before.cend()) {
                if (files.contains(now.key()))
                    watchFile(childPath(dirPath, now.key()));
                m_d->entryChanged(dirPath, now.key(), Change::Appeared, now->isDir);
            } else if (!now->isDir && (now->modified != old->modified || now->size != old->size)) {
                m_d->entryChanged(dirPath, now.key(), Change::Written, false);
            } else if (now->permissions != old->permissions) {
                m_d->entryChanged(dirPath, now.key(), Change::AttributesChanged, now->isDir);
            }
        }
    }

    VxDirWatchPrivate *m_d;
    QFileSystemWatcher *m_watcher; //!< when notified
    QTimer *m_timer;               //!< when polled
    QHash<QString, Listing> m_listings;      //!< by watched folder
    QHash<QString, QSet<QString>> m_files;   //!< watched folder to the names added with addFile()
    QSet<QString> m_pending;                 //!< folders to rescan
    QHash<QString, QString> m_canonicalPaths; //!< watched folder to its path without links
    QMultiHash<QString, QString> m_aliases;   //!< path without links to the watched folders it is
};

} // namespace

#ifdef Q_OS_LINUX

namespace {

QBasicAtomicInt s_watchCount = Q_BASIC_ATOMIC_INITIALIZER(0);

bool firstTime(QBasicAtomicInt &warned)
{
    return warned.testAndSetRelaxed(0, 1);
}

/*
    One inotify instance per watcher, read on the watcher's thread. A process-wide
    instance would save instances (128 per user by default) but needs a locked registry
    and hand-over between threads; the system creates one watcher per vCard source, and
    running out of instances still leaves QFileSystemWatcher.
*/
class VxInotifyBackend final : public VxDirWatchBackend
{
public:
    static std::unique_ptr<VxInotifyBackend> create(VxDirWatchPrivate *d, QObject *owner)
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

    ~VxInotifyBackend() override
    {
        delete m_notifier;
        ::close(m_fd);
        s_watchCount.fetchAndSubRelaxed(int(m_paths.size()));
    }

    bool watchDir(const QString &path, int fd) override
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

    void unwatchDir(const QString &path) override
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

    void fileAdded(const QString &dirPath, const QString &name) override
    {
        if (m_polled.contains(dirPath))
            m_poller->fileAdded(dirPath, name);
    }

    void fileRemoved(const QString &dirPath, const QString &name) override
    {
        if (m_polled.contains(dirPath))
            m_poller->fileRemoved(dirPath, name);
    }

private:
    static constexpr uint32_t WatchMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE
        | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
    // Bounds the work of one wake-up, so that a folder written to without pause can't starve
    // the event loop; the notifier fires again for what is left.
    static constexpr int MaxReadsPerWakeUp = 32;

    VxInotifyBackend(VxDirWatchPrivate *d, QObject *owner, int fd)
        : m_d(d)
        , m_owner(owner)
        , m_fd(fd)
        , m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, owner))
    {
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readEvents(); });
    }

    static void warnWatchFailed(const QString &path, int error)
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
    bool pollDir(const QString &path)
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

    void readEvents()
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

    void handleEvent(const inotify_event &event)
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

    VxDirWatchPrivate *m_d;
    QObject *m_owner;
    const int m_fd;
    QSocketNotifier *m_notifier;
    std::unique_ptr<VxFileSystemWatcherBackend> m_poller; //!< for the folders past the watch limit
    QSet<QString> m_polled;
    QHash<int, QStringList> m_paths;    //!< watch descriptor to the folder paths that reach it
    QHash<QString, int> m_descriptors;  //!< folder path to watch descriptor
    alignas(inotify_event) char m_buffer[32 * 1024];
};

} // namespace

#endif // Q_OS_LINUX

VxDirWatchPrivate::VxDirWatchPrivate(VxDirWatch *q)
    : q_ptr(q)
{
}

VxDirWatchPrivate::~VxDirWatchPrivate() = default;

VxDirWatchBackend *VxDirWatchPrivate::backend()
{
    // Made on first use, so that a watcher that watches nothing holds no instance.
    if (!m_backend) {
#ifdef Q_OS_LINUX
        m_backend = VxInotifyBackend::create(this, q_ptr);
#endif
        if (!m_backend)
            m_backend = std::make_unique<VxFileSystemWatcherBackend>(this, q_ptr);
    }
    return m_backend.get();
}

bool VxDirWatchPrivate::addDir(const QString &path, VxDirWatch::WatchModes mode, int fd)
{
    const QString dirPath = cleanedAbsolutePath(path);
    if (dirPath.isEmpty()) {
        qCWarning(lcVxDirWatch) << "not watching an empty folder path";
        return false;
    }
    const auto it = m_nodes.find(dirPath);
    if (it != m_nodes.end()) {
        it->watchedAsDir = true;
        it->mode |= mode;
        return true;
    }
    if (!backend()->watchDir(dirPath, fd))
        return false;
    Node node;
    node.mode = mode;
    node.watchedAsDir = true;
    m_nodes.insert(dirPath, node);
    return true;
}

bool VxDirWatchPrivate::addFile(const QString &path)
{
    const QFileInfo info(cleanedAbsolutePath(path));
    const QString name = info.fileName();
    if (name.isEmpty()) {
        qCWarning(lcVxDirWatch) << "not a file path, not watching:" << path;
        return false;
    }
    const QString dirPath = info.path();
    auto it = m_nodes.find(dirPath);
    if (it == m_nodes.end()) {
        if (!backend()->watchDir(dirPath, -1))
            return false;
        it = m_nodes.insert(dirPath, Node());
    } else if (it->files.contains(name)) {
        return true;
    }
    it->files.insert(name);
    m_backend->fileAdded(dirPath, name);
    return true;
}

bool VxDirWatchPrivate::removeDir(const QString &path)
{
    const QString dirPath = cleanedAbsolutePath(path);
    const auto it = m_nodes.find(dirPath);
    if (it == m_nodes.end() || !it->watchedAsDir)
        return false;
    it->watchedAsDir = false;
    it->mode = VxDirWatch::WatchDirOnly;
    if (it->files.isEmpty())
        removeNode(dirPath);
    return true;
}

bool VxDirWatchPrivate::removeFile(const QString &path)
{
    const QFileInfo info(cleanedAbsolutePath(path));
    const QString dirPath = info.path();
    const auto it = m_nodes.find(dirPath);
    if (it == m_nodes.end() || !it->files.remove(info.fileName()))
        return false;
    m_backend->fileRemoved(dirPath, info.fileName());
    if (!it->watchedAsDir && it->files.isEmpty())
        removeNode(dirPath);
    return true;
}

bool VxDirWatchPrivate::contains(const QString &path) const
{
    const QString cleaned = cleanedAbsolutePath(path);
    if (cleaned.isEmpty())
        return false;
    const auto dir = m_nodes.constFind(cleaned);
    if (dir != m_nodes.cend() && dir->watchedAsDir)
        return true;
    const QFileInfo info(cleaned);
    const auto parent = m_nodes.constFind(info.path());
    return parent != m_nodes.cend() && parent->files.contains(info.fileName());
}

void VxDirWatchPrivate::removeNode(const QString &path)
{
    m_nodes.remove(path);
    m_backend->unwatchDir(path);
}

void VxDirWatchPrivate::entryChanged(const QString &dirPath, const QString &name, Change change, bool isDir)
{
    const auto it = m_nodes.constFind(dirPath);
    if (it == m_nodes.cend())
        return;
    const QString path = childPath(dirPath, name);
    const VxDirWatch::WatchMode kind = isDir ? VxDirWatch::WatchSubDirs : VxDirWatch::WatchFiles;
    const bool covered = it->files.contains(name) || (it->watchedAsDir && it->mode.testFlag(kind));
    const bool wholeDir = it->watchedAsDir && it->mode == VxDirWatch::WatchDirOnly;

    switch (change) {
    case Change::Appeared:
        if (covered)
            report(ReportKind::Created, path);
        else if (wholeDir)
            report(ReportKind::Dirty, dirPath);
        break;
    case Change::Removed:
    case Change::MovedAway:
        if (covered)
            report(ReportKind::Deleted, path);
        else if (wholeDir)
            report(ReportKind::Dirty, dirPath);
        // A watched folder (or a link to one) is out of reach under this path now.
        if (m_nodes.contains(path))
            dirVanished(path, change == Change::Removed && isDir);
        break;
    case Change::Written:
    case Change::AttributesChanged:
        if (covered)
            report(ReportKind::Dirty, path);
        break;
    }
}

void VxDirWatchPrivate::dirAttributesChanged(const QString &dirPath)
{
    const auto it = m_nodes.constFind(dirPath);
    if (it != m_nodes.cend() && it->watchedAsDir)
        report(ReportKind::Dirty, dirPath);
}

void VxDirWatchPrivate::dirVanished(const QString &dirPath, bool entriesReported)
{
    const QString prefix = dirPath.endsWith(u'/') ? dirPath : QString(dirPath + u'/');
    QStringList gone;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it) {
        if (it.key() == dirPath || it.key().startsWith(prefix))
            gone.append(it.key());
    }
    // Deepest first, entries before their folder, as a recursive removal goes.
    std::sort(gone.begin(), gone.end(), std::greater<QString>());
    for (const QString &path : std::as_const(gone)) {
        const Node node = m_nodes.take(path);
        if (!entriesReported) {
            QStringList files(node.files.cbegin(), node.files.cend());
            files.sort();
            for (const QString &name : std::as_const(files))
                report(ReportKind::Deleted, childPath(path, name));
        }
        if (node.watchedAsDir)
            report(ReportKind::Deleted, path);
        m_backend->unwatchDir(path);
    }
}

void VxDirWatchPrivate::overflowed()
{
    qCDebug(lcVxDirWatch) << "reports were lost, asking for a rescan of everything watched";
    QStringList paths = m_nodes.keys();
    paths.sort();
    for (const QString &path : std::as_const(paths)) {
        const auto it = m_nodes.constFind(path);
        if (it == m_nodes.cend())
            continue; // gone with a folder above it
        if (!QFileInfo(path).isDir()) {
            dirVanished(path, false);
            continue;
        }
        if (it->watchedAsDir)
            report(ReportKind::Dirty, path);
        QStringList files(it->files.cbegin(), it->files.cend());
        files.sort();
        for (const QString &name : std::as_const(files)) {
            const QString filePath = childPath(path, name);
            const QFileInfo info(filePath);
            report(info.exists() || info.isSymLink() ? ReportKind::Dirty : ReportKind::Deleted, filePath);
        }
    }
}

/*
    Merges the reports of one burst. Everything is emitted after the burst was read, so
    a consumer that reads a path on created() or dirty() sees its latest content: later
    created() or dirty() of a path add nothing, and a path deleted at the end of the
    burst is reported only as deleted.
*/
void VxDirWatchPrivate::report(ReportKind kind, const QString &path)
{
    const auto last = m_lastReport.find(path);
    qsizetype previous = last == m_lastReport.end() ? -1 : *last;
    if (previous >= 0) {
        const ReportKind previousKind = m_burst.at(previous).kind;
        switch (kind) {
        case ReportKind::Dirty:
            if (previousKind != ReportKind::Deleted)
                return;
            break;
        case ReportKind::Created:
            if (previousKind == ReportKind::Created)
                return;
            break;
        case ReportKind::Deleted:
            while (previous >= 0 && m_burst.at(previous).kind != ReportKind::Deleted) {
                Report &dropped = m_burst[previous];
                dropped.dropped = true;
                previous = dropped.previous;
            }
            if (previous >= 0) {
                *last = previous;
                return;
            }
            break;
        }
    }
    m_burst.append({kind, path, previous, false});
    m_lastReport.insert(path, m_burst.size() - 1);
}

void VxDirWatchPrivate::flush()
{
    for (const Report &report : std::as_const(m_burst)) {
        if (!report.dropped)
            m_queue.append({report.kind, report.path});
    }
    m_burst.clear();
    m_lastReport.clear();

    // A receiver that runs the event loop gets later bursts queued behind this one.
    if (m_emitting)
        return;
    m_emitting = true;
    Q_Q(VxDirWatch);
    const QPointer<VxDirWatch> alive(q);
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        const auto [kind, path] = m_queue.at(i);
        switch (kind) {
        case ReportKind::Created:
            Q_EMIT q->created(path);
            break;
        case ReportKind::Dirty:
            Q_EMIT q->dirty(path);
            break;
        case ReportKind::Deleted:
            Q_EMIT q->deleted(path);
            break;
        }
        if (!alive)
            return;
    }
    m_queue.clear();
    m_emitting = false;
}

VxDirWatch::VxDirWatch(QObject *parent)
    : QObject(parent)
    , d_ptr(new VxDirWatchPrivate(this))
{
}

VxDirWatch::~VxDirWatch() = default;

bool VxDirWatch::addDir(const QString &path, WatchModes mode)
{
    Q_D(VxDirWatch);
    return d->addDir(path, mode);
}

bool VxDirWatch::addDir(const QString &path, WatchModes mode, int folderDescriptor)
{
    Q_D(VxDirWatch);
    return d->addDir(path, mode, folderDescriptor);
}

bool VxDirWatch::addFile(const QString &path)
{
    Q_D(VxDirWatch);
    return d->addFile(path);
}

bool VxDirWatch::removeDir(const QString &path)
{
    Q_D(VxDirWatch);
    return d->removeDir(path);
}

bool VxDirWatch::removeFile(const QString &path)
{
    Q_D(VxDirWatch);
    return d->removeFile(path);
}

bool VxDirWatch::contains(const QString &path) const
{
    Q_D(const VxDirWatch);
    return d->contains(path);
}

void vxDirWatchSetWatchLimitForTesting(int maxWatches)
{
    s_watchLimit.storeRelaxed(maxWatches);
    s_warnedWatches.storeRelaxed(0);
}

void vxDirWatchSetPollIntervalForTesting(int milliseconds)
{
    s_pollIntervalMs.storeRelaxed(milliseconds);
}

void vxDirWatchSetInotifyUnavailableForTesting(bool unavailable)
{
    s_inotifyUnavailable.storeRelaxed(unavailable ? 1 : 0);
    s_warnedInstance.storeRelaxed(0);
}
