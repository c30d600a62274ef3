// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personpluginmanager.h"
#include "amicorcore_debug_p.h"

#include <basepersonsdatasourcev2.h>
#include <vxpluginfactory.h>
#include <vxpluginmetadata.h>

#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <atomic>

using namespace Amicor;

namespace
{
using SourceHash = QHash<QString, BasePersonsDataSource *>;

// Deletes each source once, also when it is filed under several identifiers.
void deleteSources(const QList<BasePersonsDataSource *> &sources, const QSet<BasePersonsDataSource *> &keep = {})
{
    QSet<BasePersonsDataSource *> deleted;
    for (BasePersonsDataSource *source : sources) {
        if (source && !keep.contains(source) && !deleted.contains(source)) {
            deleted.insert(source);
            delete source;
        }
    }
}

// The process-wide table of data sources. It owns its sources: those still in it when
// the process ends are deleted with it.
class DataSourceTable
{
public:
    ~DataSourceTable()
    {
        // Runs at process exit, possibly after QCoreApplication is gone: a plain delete is
        // safe then, a deleteLater() would never run. Sources the application deleted itself
        // behind the table's back are skipped.
        QList<BasePersonsDataSource *> alive;
        for (const QPointer<BasePersonsDataSource> &source : std::as_const(sources)) {
            if (source)
                alive.append(source.data());
        }
        deleteSources(alive);
    }

    // Runs discovery once, unless autoload is off or the table was filled already.
    // The caller holds the lock.
    void ensureLoaded();
    QList<BasePersonsDataSource *> sourceList() const;

    QHash<QString, QPointer<BasePersonsDataSource>> sources;
    QMap<QString, QString> failed; // plug-in file to reason, filled by discovery
    std::atomic<bool> autoload{true}; // written without the lock
    bool loaded = false;
    QMutex lock; // not recursive: sources must not call back while they are being made
};

Q_GLOBAL_STATIC(DataSourceTable, s_table)

void DataSourceTable::ensureLoaded()
{
    if (loaded || !autoload)
        return;

    QList<VxPluginMetaData> rejected;
    const QList<VxPluginMetaData> plugins =
        VxPluginMetaData::findPlugins(QStringLiteral("amicor/datasource"), {}, VxPluginMetaData::NoOptions, &rejected);
    for (const VxPluginMetaData &metaData : std::as_const(rejected))
        failed.insert(metaData.fileName(), metaData.errorString());
    for (const VxPluginMetaData &metaData : plugins) {
        const auto result = VxPluginFactory::instantiatePlugin<BasePersonsDataSource>(metaData);
        if (!result) {
            qCWarning(lcPeopleCore) << "Failed to create data source " << result.errorDetails << metaData.fileName();
            failed.insert(metaData.fileName(), result.errorDetails);
            continue;
        }
        BasePersonsDataSource *source = result.plugin;
        const QString id = source->sourceIdentifier();
        if (sources.value(id)) {
            // A source added by hand, or by a plug-in found earlier, keeps its place.
            source->deleteLater();
            qCDebug(lcPeopleCore) << "Plugin" << id << "was already loaded manually, ignoring...";
            continue;
        }
        sources.insert(id, source);
    }
    loaded = true;
}

QList<BasePersonsDataSource *> DataSourceTable::sourceList() const
{
    QList<BasePersonsDataSource *> list;
    list.reserve(sources.size());
    for (const QPointer<BasePersonsDataSource> &source : sources) {
        if (source)
            list.append(source.data());
    }
    return list;
}
} // namespace

void PersonPluginManager::setAutoloadDataSourcePlugins(bool autoload)
{
    if (DataSourceTable *table = s_table())
        table->autoload = autoload;
}

void PersonPluginManager::setDataSourcePlugins(const QHash<QString, BasePersonsDataSource *> &sources)
{
    DataSourceTable *table = s_table();
    if (!table)
        return;
    QMutexLocker locker(&table->lock);
    // A source handed in again must survive the deletion of the old table.
    const QList<BasePersonsDataSource *> newSources = sources.values();
    const QSet<BasePersonsDataSource *> kept(newSources.cbegin(), newSources.cend());
    deleteSources(table->sourceList(), kept);
    table->sources.clear();
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        table->sources.insert(it.key(), it.value());
    table->loaded = true;
}

void PersonPluginManager::addDataSource(const QString &sourceId, BasePersonsDataSource *source)
{
    DataSourceTable *table = s_table();
    if (!table)
        return;
    QMutexLocker locker(&table->lock);
    const auto it = table->sources.constFind(sourceId);
    if (it != table->sources.cend()) {
        qCWarning(lcPeopleCore) << "Attempting to load data source that is already loaded, overriding!";
        // Handing in the very source that is filed there replaces nothing.
        if (it.value() && it.value() != source)
            it.value()->deleteLater();
    }
    table->sources.insert(sourceId, source);
}

QList<BasePersonsDataSource *> PersonPluginManager::dataSourcePlugins()
{
    DataSourceTable *table = s_table();
    if (!table)
        return {};
    QMutexLocker locker(&table->lock);
    table->ensureLoaded();
    return table->sourceList();
}

BasePersonsDataSource *PersonPluginManager::dataSource(const QString &sourceId)
{
    DataSourceTable *table = s_table();
    if (!table)
        return nullptr;
    QMutexLocker locker(&table->lock);
    table->ensureLoaded();
    return table->sources.value(sourceId);
}

QMap<QString, QString> PersonPluginManager::failedDataSourcePlugins()
{
    DataSourceTable *table = s_table();
    if (!table)
        return {};
    QMutexLocker locker(&table->lock);
    return table->failed;
}

// addContact() and deleteContact() walk a snapshot of the table without the lock, so that a
// source may call back into the manager while it adds or deletes. They run no discovery.
static QList<QPointer<BasePersonsDataSourceV2>> editableSources()
{
    QList<QPointer<BasePersonsDataSourceV2>> editable;
    DataSourceTable *table = s_table();
    if (!table)
        return editable;
    QMutexLocker locker(&table->lock);
    for (const QPointer<BasePersonsDataSource> &source : std::as_const(table->sources)) {
        if (auto *v2 = qobject_cast<BasePersonsDataSourceV2 *>(source.data()))
            editable.append(v2);
    }
    return editable;
}

bool PersonPluginManager::addContact(const QVariantMap &properties)
{
    bool added = false;
    const QList<QPointer<BasePersonsDataSourceV2>> sources = editableSources();
    for (const QPointer<BasePersonsDataSourceV2> &source : sources) {
        if (source) // an earlier source's call may have replaced the table
            added = source->addContact(properties) || added;
    }
    return added;
}

bool PersonPluginManager::deleteContact(const QString &uri)
{
    bool deleted = false;
    const QList<QPointer<BasePersonsDataSourceV2>> sources = editableSources();
    for (const QPointer<BasePersonsDataSourceV2> &source : sources) {
        if (source)
            deleted = source->deleteContact(uri) || deleted;
    }
    return deleted;
}
