// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the public API. It exists for the convenience of the
// implementation of VxDirWatch, and may change from version to version.
//

#include "vxdirwatch_p.h"

#ifdef Q_OS_LINUX

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <memory>

#include <sys/inotify.h>

class QObject;
class QSocketNotifier;
class VxFileSystemWatcherBackend;

/*
    One inotify instance per watcher, read on the watcher's thread. A process-wide
    instance would save instances (128 per user by default) but needs a locked registry
    and hand-over between threads; the system creates one watcher per vCard source, and
    running out of instances still leaves QFileSystemWatcher.
*/
class VxInotifyBackend final : public VxDirWatchBackend
{
public:
    //! A backend with an inotify instance of its own; null, after a message, when none can be had.
    static std::unique_ptr<VxInotifyBackend> create(VxDirWatchPrivate *d, QObject *owner);
    ~VxInotifyBackend() override;

    bool watchDir(const QString &path, int fd) override;
    void unwatchDir(const QString &path) override;
    void fileAdded(const QString &dirPath, const QString &name) override;
    void fileRemoved(const QString &dirPath, const QString &name) override;

private:
    static constexpr uint32_t WatchMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE
        | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
    // Bounds the work of one wake-up, so that a folder written to without pause can't starve
    // the event loop; the notifier fires again for what is left.
    static constexpr int MaxReadsPerWakeUp = 32;

    VxInotifyBackend(VxDirWatchPrivate *d, QObject *owner, int fd);

    static void warnWatchFailed(const QString &path, int error);
    bool pollDir(const QString &path);
    void readEvents();
    void handleEvent(const inotify_event &event);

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

#endif // Q_OS_LINUX
