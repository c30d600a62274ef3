// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace Amicor
{
class BasePersonsDataSource;

/*!
    The process-wide table of data sources, keyed by source identifier (the URI scheme
    of each source's contacts). The first request for sources discovers the plug-ins of
    the namespace "amicor/datasource", unless autoload was turned off or the application
    installed its own table. The table owns its sources.

    The functions may be called from any thread (a mutex guards the table), but the
    sources are QObjects of the thread that ran discovery: in practice the GUI thread.
    A source must not call back into these functions from its constructor.
*/
namespace PersonPluginManager
{
//! Whether the first request for sources runs plug-in discovery (default true).
AMICORCORE_EXPORT void setAutoloadDataSourcePlugins(bool autoload);
//! Replaces the table, deleting the previous sources; discovery never runs afterwards.
AMICORCORE_EXPORT void setDataSourcePlugins(const QHash<QString, BasePersonsDataSource *> &sources);
//! Files \a source under \a sourceId, deleting later any source filed there before.
AMICORCORE_EXPORT void addDataSource(const QString &sourceId, BasePersonsDataSource *source);
//! Every source of the table, running discovery first if needed; empty when no source could be loaded.
AMICORCORE_EXPORT QList<BasePersonsDataSource *> dataSourcePlugins();
//! The source filed under \a sourceId (running discovery first if needed), or null.
AMICORCORE_EXPORT BasePersonsDataSource *dataSource(const QString &sourceId);
/*!
    The plug-in files of "amicor/datasource" that gave no source at discovery, by file name,
    each with the reason (untranslated): no plug-in, metadata that cannot be read, another
    interface, or a load or creation error. Empty before discovery ran and when all loaded.
*/
AMICORCORE_EXPORT QMap<QString, QString> failedDataSourcePlugins();
//! Offers a new contact to every source that can edit; true if one made it.
[[nodiscard]] AMICORCORE_EXPORT bool addContact(const QVariantMap &properties);
//! Asks every source that can edit to delete \a uri; true if one did.
[[nodiscard]] AMICORCORE_EXPORT bool deleteContact(const QString &uri);
}

} // namespace Amicor
