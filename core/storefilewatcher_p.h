// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QObject>
#include <QtCore/QTimer>

/*!
    Tells a store of the core (the merge store, the apart store) that its SQLite file may
    have been written: by another process, or by the store itself, which the store tells
    apart on its own. Watches the
    file, its "-journal" and "-wal" companions and the folder that holds them, and
    reports a burst of changes as one changed() at most every few milliseconds.

    Where no watch can be had (the inotify limit is reached), it reports changed()
    once a second instead, so that nothing is missed, only seen later.
*/
class StoreFileWatcher : public QObject
{
    Q_OBJECT
public:
    explicit StoreFileWatcher(const QString &databasePath, QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void watchFiles();
    void noteChange();

    QString m_databasePath;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_poll;
};
