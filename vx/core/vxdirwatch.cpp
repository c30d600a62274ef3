// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxdirwatch.h"
#include "vxdirwatch_p.h"
#include "vxfilesystemwatcherbackend_p.h"
#include "vxinotifybackend_p.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

#include <algorithm>
#include <functional>

namespace {

// Gives the one spelling under which m_nodes stores and looks up a folder: "/a/b/../c/" becomes
// "/a/c". The cleaning is purely textual, so links are not resolved and two paths to one folder
// stay two entries.
QString cleanedAbsolutePath(const QString &path)
{
    // Without this, an empty path would resolve to the current folder and be watched by accident.
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

} // namespace

QString VxDirWatchPrivate::childPath(const QString &dirPath, const QString &name)
{
    // Only the root keeps its slash after cleaning; "/" and "etc" must give "/etc", not "//etc",
    // or lookups by path would miss.
    if (dirPath.endsWith(u'/'))
        return dirPath + name;
    return dirPath + u'/' + name;
}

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

// Watches a folder for its own sake. Its node may already exist just because files in it are
// watched; then the node is upgraded in place and the backend is not asked again.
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
        // Modes of repeated calls add up and are not counted: one removeDir() undoes them all.
        it->mode |= mode;
        return true;
    }
    // The node is stored only once the backend has accepted the folder, so a failure leaves
    // nothing behind.
    if (!backend()->watchDir(dirPath, fd))
        return false;
    Node node;
    node.mode = mode;
    node.watchedAsDir = true;
    m_nodes.insert(dirPath, node);
    return true;
}

// Watches a file through its parent folder: "/a/b.txt" becomes the name "b.txt" in the node of
// "/a". The file itself need not exist, but the backend must accept the folder.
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
    // The backend surely exists here, as no node is inserted before backend() has made it.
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
    // addDir() merges modes into an existing node, so an old mode left here would come back with
    // the next addDir().
    it->mode = VxDirWatch::FolderOnly;
    // Files still watched in the folder need its backend watch, so the node goes only with the
    // last of them.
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

// True only for paths that were added themselves. A file that is merely covered by the mode of its
// watched folder does not count.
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
    const VxDirWatch::WatchMode kind = isDir ? VxDirWatch::IncludeSubfolders : VxDirWatch::IncludeFiles;
    // A name added by addFile() is covered whatever its kind; other entries need the folder's mode
    // to include their kind. With IncludeFiles alone, a new subfolder is neither covered nor a
    // change of the whole folder, so nothing is reported.
    const bool covered = it->files.contains(name) || (it->watchedAsDir && it->mode.testFlag(kind));
    const bool wholeDir = it->watchedAsDir && it->mode == VxDirWatch::FolderOnly;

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

// Drops the nodes of a folder and of everything below it, with their backend watches, and reports
// what was watched there as deleted.
void VxDirWatchPrivate::dirVanished(const QString &dirPath, bool entriesReported)
{
    // The slash keeps siblings apart: "/a/b" must take "/a/b/c" along but not "/a/bc".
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
    // Works on a copy of the keys, since dirVanished() removes nodes during the loop. Sorting puts
    // a folder before those below it, so one call clears a whole lost branch.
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
            // exists() follows links and is false for a dangling one, though the link itself is
            // still there.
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
    // m_lastReport holds the index in m_burst of the path's latest report that still stands; each
    // report links back to the one before it.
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
            // Takes back what the deletion makes pointless, up to an earlier Deleted. Dirty,
            // Created, Deleted leaves one Deleted; Deleted, Created, Deleted drops the last two
            // and lets the first stand.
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

// Ends a burst: moves the reports that still stand to the queue and emits them in order. Nothing
// is emitted before this runs.
void VxDirWatchPrivate::flush()
{
    for (const Report &report : std::as_const(m_burst)) {
        if (!report.dropped)
            m_queue.append({report.kind, report.path});
    }
    m_burst.clear();
    // The indices point into m_burst, so both must be cleared together.
    m_lastReport.clear();

    // A receiver that runs the event loop gets later bursts queued behind this one.
    if (m_emitting)
        return;
    m_emitting = true;
    Q_Q(VxDirWatch);
    const QPointer<VxDirWatch> alive(q);
    // The size is read anew each round and the entry is copied, because a receiver may cause a
    // nested flush() that appends to the queue.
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
        // A receiver may have deleted the watcher; no member may be touched after that.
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

// The descriptor reaches the backend only when the folder has no node yet; for a folder already
// watched, even just for its files, it is not used.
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

// Reports already collected or queued for the folder are not withdrawn and are still emitted.
bool VxDirWatch::removeDir(const QString &path)
{
    Q_D(VxDirWatch);
    return d->removeDir(path);
}

// False for a file that was not added by addFile(), even if the mode of its folder covers it.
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
