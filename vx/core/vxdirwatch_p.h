// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the public API. It exists for the convenience of the
// implementation and the tests of VxDirWatch, and may change from version to version.
//

#include "vxcorelogging_p.h"
#include "vxdirwatch.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>

#include <memory>

/*
    The part of a watcher that talks to the system: it watches folders and tells the
    private object what happened in them, then calls flush() once per burst.
*/
class VxDirWatchBackend
{
public:
    VxDirWatchBackend() = default;
    virtual ~VxDirWatchBackend() = default;
    // A backend holds kernel watches: a copy would share them and remove them twice.
    Q_DISABLE_COPY_MOVE(VxDirWatchBackend)

    /*!
        Starts watching the folder \a path (cleaned, absolute), open as \a fd when that is
        not -1; false, after a message, if it can't.
    */
    virtual bool watchDir(const QString &path, int fd) = 0;
    virtual void unwatchDir(const QString &path) = 0;
    // A backend that can't see writes to files through their folder follows them itself.
    virtual void fileAdded(const QString &dirPath, const QString &name)
    {
        Q_UNUSED(dirPath)
        Q_UNUSED(name)
    }
    virtual void fileRemoved(const QString &dirPath, const QString &name)
    {
        Q_UNUSED(dirPath)
        Q_UNUSED(name)
    }
};

class VxDirWatchPrivate
{
    Q_DECLARE_PUBLIC(VxDirWatch)
public:
    //! What a backend saw happen to an entry of a watched folder.
    enum class Change {
        Appeared,          //!< created, or moved in
        Removed,           //!< unlinked; a folder removed this way was empty
        MovedAway,         //!< moved out, or gone in a way that reported nothing about its entries
        Written,           //!< a file closed after writing
        AttributesChanged, //!< permissions, owner, times
    };

    explicit VxDirWatchPrivate(VxDirWatch *q);
    ~VxDirWatchPrivate();

    bool addDir(const QString &path, VxDirWatch::WatchModes mode, int fd = -1);
    bool addFile(const QString &path);
    bool removeDir(const QString &path);
    bool removeFile(const QString &path);
    bool contains(const QString &path) const;

    // Called by the backend; what they report is emitted by flush().
    void entryChanged(const QString &dirPath, const QString &name, Change change, bool isDir);
    void dirAttributesChanged(const QString &dirPath);
    //! \a dirPath and every watched folder below it are gone; \a entriesReported when
    //! the system already reported the removal of everything inside.
    void dirVanished(const QString &dirPath, bool entriesReported);
    //! The system dropped reports: everything watched needs a second look.
    void overflowed();
    void flush();

    //! \a name inside the folder \a dirPath.
    static QString childPath(const QString &dirPath, const QString &name);

private:
    enum class ReportKind { Created, Dirty, Deleted };
    struct Report {
        ReportKind kind;
        QString path;
        qsizetype previous = -1; //!< index in the burst of the previous live report of path
        bool dropped = false;
    };
    // One watched folder: watched for itself (addDir), or only for files added with addFile().
    struct Node {
        QSet<QString> files; //!< names of entries added with addFile()
        VxDirWatch::WatchModes mode;
        bool watchedAsDir = false;
    };

    VxDirWatchBackend *backend();
    void removeNode(const QString &path);
    void report(ReportKind kind, const QString &path);

    VxDirWatch *q_ptr;
    std::unique_ptr<VxDirWatchBackend> m_backend;
    QHash<QString, Node> m_nodes; //!< by folder path
    QList<Report> m_burst;
    QHash<QString, qsizetype> m_lastReport; //!< path to its last live report in m_burst
    QList<QPair<ReportKind, QString>> m_queue;
    bool m_emitting = false;
};

// Testing aids: let tests meet the kernel's limits without changing them. Each call also
// re-arms the warnings that are otherwise written once per process.

//! From now on all watchers of the process together hold at most \a maxWatches inotify
//! watches; -1 restores the kernel's own limit.
VXCORE_EXPORT void vxDirWatchSetWatchLimitForTesting(int maxWatches);
//! Folders past the watch limit are listed again every \a milliseconds (by default 5000),
//! from the next watcher on.
VXCORE_EXPORT void vxDirWatchSetPollIntervalForTesting(int milliseconds);
//! While \a unavailable, watchers that start watching get no inotify instance.
VXCORE_EXPORT void vxDirWatchSetInotifyUnavailableForTesting(bool unavailable);
