// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcore_export.h"

#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QString>

class VxDirWatchPrivate;

/*!
    Follows folders and files and reports what happens to them.

    A folder added with addDir() is watched as a whole: it reports deleted() when it
    goes away, and dirty() when its own attributes change (a chmod that makes it
    readable). What it reports about its entries depends on the mode:

    - FolderOnly: dirty() of the folder whenever an entry appears or goes away.
    - IncludeFiles: created(), dirty() (written, or attributes changed) and deleted()
      of each file in it.
    - IncludeSubfolders: created(), dirty() (attributes changed) and deleted() of each
      subfolder in it. The watcher does not descend: watch the subfolders themselves
      to hear about their entries.

    A file added with addFile() reports created(), dirty() and deleted() whatever the
    mode of its folder, and stays watched across its deletion, so that it reports
    created() when it comes back. It costs nothing when its folder is watched anyway.

    Every report names an absolute, cleaned path, built from the path given to
    addDir() or addFile() (symbolic links in it are kept). Reports of one burst of
    changes are merged: a file created and then written gives one created(), a file
    written several times gives one dirty(), and a file created and deleted again
    gives only deleted(). A folder that goes away, or is moved away, also reports
    deleted() for the files added with addFile() inside it and stops being watched.

    When the system drops reports (its queue overflowed), the watcher reports dirty()
    for every watched folder and file, and deleted() for those that are gone, so that
    consumers rescan.

    On Linux one inotify watch per folder is used, whatever the number of files in it.
    Elsewhere, or when no inotify instance can be had, QFileSystemWatcher does the work.
    Folders that get no watch because the system's limit is reached are listed again
    every few seconds instead, and reported like the others, only later.
    Adding a path that is watched already costs nothing; there is no reference count:
    one removeDir() or removeFile() ends the watch. A watcher reports on the thread it
    lives on.
*/
class VXCORE_EXPORT VxDirWatch : public QObject
{
    Q_OBJECT
public:
    //! What a folder reports about its entries; the values combine into WatchModes.
    enum WatchMode {
        FolderOnly = 0,    //!< only the folder as a whole
        IncludeFiles = 0x01,   //!< also each file in the folder
        IncludeSubfolders = 0x02, //!< also each subfolder in the folder
    };
    //! WatchMode values or'ed together.
    Q_DECLARE_FLAGS(WatchModes, WatchMode)
    Q_FLAG(WatchModes)

    //! A watcher that watches nothing yet.
    explicit VxDirWatch(QObject *parent = nullptr);
    ~VxDirWatch() override;

    /*!
        Watches the folder \a path with \a mode. Adding a folder again widens its mode
        to cover both. Returns false, with a warning, if \a path is not a folder that
        can be watched.
    */
    [[nodiscard]] bool addDir(const QString &path, WatchModes mode = FolderOnly);
    /*!
        The same, for a folder the caller holds open as \a folderDescriptor (which is not
        kept): the watch is set through it, saving the system a walk along \a path, which
        adds up for every folder of a deep tree. Reports still name \a path.
    */
    [[nodiscard]] bool addDir(const QString &path, WatchModes mode, int folderDescriptor);
    //! Watches the file \a path, which need not exist yet; false if its folder can't be watched.
    [[nodiscard]] bool addFile(const QString &path);
    //! Ends the watch of the folder \a path; files added inside it stay watched.
    bool removeDir(const QString &path);
    //! Ends the watch of the file \a path; false if it was not watched as a file.
    bool removeFile(const QString &path);
    //! True if \a path is watched as a folder or as a file.
    bool contains(const QString &path) const;

Q_SIGNALS:
    //! The content or the attributes of \a path changed.
    void dirty(const QString &path);
    //! \a path appeared.
    void created(const QString &path);
    //! \a path went away.
    void deleted(const QString &path);

private:
    Q_DECLARE_PRIVATE(VxDirWatch)
    Q_DISABLE_COPY(VxDirWatch)
    QScopedPointer<VxDirWatchPrivate> d_ptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VxDirWatch::WatchModes)
