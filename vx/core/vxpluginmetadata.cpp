// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxpluginmetadata.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonValue>
#include <QtCore/QLibrary>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPluginLoader>
#include <QtCore/QSet>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcVxPlugins, "vx.plugins", QtInfoMsg)

static const QString s_interfaceId = QStringLiteral("org.vantor.VxPluginFactory");

class VxPluginMetaDataPrivate : public QSharedData
{
public:
    QString fileName;
    QJsonObject metaData;
    bool valid = false;
};

VxPluginMetaData::VxPluginMetaData()
    : d(new VxPluginMetaDataPrivate)
{
}

VxPluginMetaData::VxPluginMetaData(const QString &fileName)
    : d(new VxPluginMetaDataPrivate)
{
    const QJsonObject qtMetaData = QPluginLoader(fileName).metaData();
    if (qtMetaData.value(QLatin1String("IID")).toString() != s_interfaceId)
        return;
    d->fileName = QFileInfo(fileName).absoluteFilePath();
    d->metaData = qtMetaData.value(QLatin1String("MetaData")).toObject();
    d->valid = true;
}

VxPluginMetaData::VxPluginMetaData(const QJsonObject &metaData, const QString &fileName)
    : d(new VxPluginMetaDataPrivate)
{
    d->fileName = fileName;
    d->metaData = metaData;
    d->valid = true;
}

VxPluginMetaData::VxPluginMetaData(const VxPluginMetaData &other) = default;
VxPluginMetaData &VxPluginMetaData::operator=(const VxPluginMetaData &other) = default;
VxPluginMetaData::~VxPluginMetaData() = default;

bool VxPluginMetaData::isValid() const
{
    return d->valid;
}

QString VxPluginMetaData::fileName() const
{
    return d->fileName;
}

static QJsonObject pluginObject(const QJsonObject &metaData)
{
    return metaData.value(QLatin1String("VxPlugin")).toObject();
}

QString VxPluginMetaData::pluginId() const
{
    const QString id = pluginObject(d->metaData).value(QLatin1String("Id")).toString();
    return id.isEmpty() ? QFileInfo(d->fileName).completeBaseName() : id;
}

QString VxPluginMetaData::version() const
{
    return pluginObject(d->metaData).value(QLatin1String("Version")).toString();
}

bool VxPluginMetaData::isEnabledByDefault() const
{
    return pluginObject(d->metaData).value(QLatin1String("EnabledByDefault")).toBool();
}

QJsonObject VxPluginMetaData::rawData() const
{
    return d->metaData;
}

bool VxPluginMetaData::operator==(const VxPluginMetaData &other) const
{
    return d->valid == other.d->valid && d->fileName == other.d->fileName && d->metaData == other.d->metaData;
}

QString VxPluginMetaData::interfaceId()
{
    return s_interfaceId;
}

// The Qt plug-in folder of the prefix this library is installed in, found from the
// library's own location so that a relocated install tree still finds its plug-ins.
static QString installedPluginDir()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&installedPluginDir), &info) || !info.dli_fname)
        return {};
    const QString libDir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::cleanPath(libDir + QLatin1Char('/') + QLatin1String(VX_PLUGIN_DIR_FROM_LIBDIR));
}

QList<VxPluginMetaData> VxPluginMetaData::findPlugins(const QString &directory,
                                                      std::function<bool(const VxPluginMetaData &)> filter,
                                                      SearchOptions options)
{
    QStringList roots = QCoreApplication::libraryPaths();
    const QString installed = installedPluginDir();
    if (!installed.isEmpty() && !roots.contains(installed))
        roots.append(installed);

    QList<VxPluginMetaData> result;
    QSet<QString> seenIds;
    QSet<QString> seenFolders;
    for (const QString &root : std::as_const(roots)) {
        const QDir dir(root + QLatin1Char('/') + directory);
        const QString canonical = dir.canonicalPath();
        if (canonical.isEmpty() || seenFolders.contains(canonical))
            continue;
        seenFolders.insert(canonical);

        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (!QLibrary::isLibrary(entry.fileName()))
                continue;
            VxPluginMetaData metaData(entry.absoluteFilePath());
            if (!metaData.isValid()) {
                // Only plug-ins belong in the platform's namespaces: say why a file there is ignored.
                qCWarning(lcVxPlugins) << "skipping a file that is no plug-in of the interface"
                                       << s_interfaceId << entry.absoluteFilePath();
                continue;
            }
            if (!(options & AllowEmptyMetaData) && pluginObject(metaData.rawData()).isEmpty()) {
                qCDebug(lcVxPlugins) << "skipping plug-in without \"VxPlugin\" metadata" << metaData.fileName();
                continue;
            }
            const QString id = metaData.pluginId();
            if (seenIds.contains(id)) {
                qCDebug(lcVxPlugins) << "skipping plug-in found before in another folder" << id
                                     << metaData.fileName();
                continue;
            }
            if (filter && !filter(metaData))
                continue;
            seenIds.insert(id);
            result.append(metaData);
        }
    }
    return result;
}

#include "moc_vxpluginmetadata.cpp"
