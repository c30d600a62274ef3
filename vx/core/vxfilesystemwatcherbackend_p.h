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

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMultiHash>
#include <QtCore/QSet>
#include <QtCore/QString>

class QFileSystemWatcher;
class QObject;
class QTimer;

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

    VxFileSystemWatcherBackend(VxDirWatchPrivate *d, QObject *owner, Mode mode = Mode::Notified);
    ~VxFileSystemWatcherBackend() override;

    //! How often a polled backend lists its folders again.
    static int pollIntervalMs();

    bool watchDir(const QString &path, int fd) override;
    void unwatchDir(const QString &path) override;
    void fileAdded(const QString &dirPath, const QString &name) override;
    void fileRemoved(const QString &dirPath, const QString &name) override;

private:
    struct EntryState {
        qint64 modified;
        qint64 size;
        QFile::Permissions permissions;
        bool isDir;
    };
    using Listing = QHash<QString, EntryState>;

    static Listing listing(const QString &dirPath);
    void watchFile(const QString &path);
    void unwatchFile(const QString &path);
    void schedule(const QString &dirPath);
    void rescanPending();
    void rescan(const QString &dirPath);

    VxDirWatchPrivate *m_d;
    QFileSystemWatcher *m_watcher; //!< when notified
    QTimer *m_timer;               //!< when polled
    QHash<QString, Listing> m_listings;      //!< by watched folder
    QHash<QString, QSet<QString>> m_files;   //!< watched folder to the names added with addFile()
    QSet<QString> m_pending;                 //!< folders to rescan
    QHash<QString, QString> m_canonicalPaths; //!< watched folder to its path without links
    QMultiHash<QString, QString> m_aliases;   //!< path without links to the watched folders it is
};
