// SPDX-License-Identifier: LGPL-2.1-or-later
#include "storefilewatcher_p.h"
#include "amicorcore_debug_p.h"

#include <QtCore/QFileInfo>

namespace
{
// A commit touches the file and its journal several times; one look at the end is enough.
constexpr int s_settleMs = 100;
constexpr int s_pollMs = 1000;
constexpr const char *s_companions[] = {"", "-journal", "-wal"};
} // namespace

StoreFileWatcher::StoreFileWatcher(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , m_databasePath(QFileInfo(databasePath).absoluteFilePath())
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(s_settleMs);
    connect(&m_settle, &QTimer::timeout, this, &StoreFileWatcher::changed);
    m_poll.setInterval(s_pollMs);
    connect(&m_poll, &QTimer::timeout, this, &StoreFileWatcher::changed);

    // A file that goes away loses its watch; the folder's report of its return brings it back.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchFiles();
        noteChange();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &StoreFileWatcher::noteChange);

    const QString folder = QFileInfo(m_databasePath).absolutePath();
    if (!m_watcher.addPath(folder)) {
        qCWarning(lcPeopleCore) << "Can't watch the merge store's folder, looking for changes every second instead:" << folder;
        m_poll.start();
        return;
    }
    watchFiles();
}

void StoreFileWatcher::watchFiles()
{
    const QStringList watched = m_watcher.files();
    for (const char *suffix : s_companions) {
        const QString path = m_databasePath + QLatin1String(suffix);
        // A file that went again in between is fine; at the watch limit, look every second.
        if (!watched.contains(path) && QFileInfo::exists(path) && !m_watcher.addPath(path) && QFileInfo::exists(path)
            && !m_poll.isActive()) {
            qCWarning(lcPeopleCore) << "Can't watch the merge store, looking for changes every second instead:" << path;
            m_poll.start();
        }
    }
}

void StoreFileWatcher::noteChange()
{
    // Not restarted by later reports: a writer that never pauses is still looked at.
    if (!m_settle.isActive())
        m_settle.start();
}

#include "moc_storefilewatcher_p.cpp"
