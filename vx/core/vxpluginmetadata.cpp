// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxpluginmetadata.h"
#include "vxcorelogging_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonValue>
#include <QtCore/QLibrary>
#include <QtCore/QMutex>
#include <QtCore/QPluginLoader>
#include <QtCore/QSet>

#include <dlfcn.h>

// Reads the JSON metadata embedded in plug-in files, checks it and searches folders for usable
// plug-ins. A constructor settles validity and the reason for a rejection at once; the getters
// then read the stored JSON and fall back to defaults. findPlugins() builds one object per library
// file, applies stricter rules of its own and drops duplicates by plug-in id. Rejected files go
// through reportRejected(), whose record of reported paths is shared by the whole process under a
// mutex.
static const QString s_interfaceId = QStringLiteral("org.vantor.VxPluginFactory");

// An invalid object carries a reason in errorString, except a default-constructed one, which is
// invalid with an empty reason.
class VxPluginMetaDataPrivate : public QSharedData
{
public:
    QString fileName;
    QJsonObject metaData;
    QString errorString;
    bool valid = false;
};

// Gives an empty object when "VxPlugin" is missing or of another type, so the getters need no
// checks.
static QJsonObject pluginObject(const QJsonObject &metaData)
{
    return metaData.value(QLatin1String("VxPlugin")).toObject();
}

// Why the "VxPlugin" object of \a metaData cannot be read, or an empty string.
static QString metaDataError(const QJsonObject &metaData)
{
    const QJsonValue plugin = metaData.value(QLatin1String("VxPlugin"));
    // A missing object is no error at this level; findPlugins() decides whether to accept it.
    if (plugin.isUndefined())
        return {};
    if (!plugin.isObject())
        return QStringLiteral("its metadata is not valid: \"VxPlugin\" is not an object");
    const QJsonObject object = plugin.toObject();
    static const struct {
        const char *key;
        QJsonValue::Type type;
        const char *typeName;
    } fields[] = {
        {"Id", QJsonValue::String, "a string"},
        {"Version", QJsonValue::String, "a string"},
        {"EnabledByDefault", QJsonValue::Bool, "true or false"},
    };
    for (const auto &field : fields) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        // Absent fields pass, but a JSON null does not, as it is a value of another type.
        // "Version": 2 gives the reason: its metadata is not valid: "VxPlugin" / "Version" is not
        // a string.
        if (!value.isUndefined() && value.type() != field.type)
            return QStringLiteral("its metadata is not valid: \"VxPlugin\" / \"%1\" is not %2")
                .arg(QLatin1String(field.key), QLatin1String(field.typeName));
    }
    return {};
}

VxPluginMetaData::VxPluginMetaData()
    : d(new VxPluginMetaDataPrivate)
{
}

VxPluginMetaData::VxPluginMetaData(const QString &fileName)
    : d(new VxPluginMetaDataPrivate)
{
    // Made absolute so that a later change of the working directory doesn't alter which file is
    // meant.
    d->fileName = QFileInfo(fileName).absoluteFilePath();
    // Reading the metadata runs no code of the plug-in, so unsuitable files can be sorted out
    // before anything is loaded.
    const QJsonObject qtMetaData = QPluginLoader(d->fileName).metaData();
    if (qtMetaData.isEmpty()) {
        d->errorString = QStringLiteral("it holds no Qt plug-in metadata");
        return;
    }
    const QString iid = qtMetaData.value(QLatin1String("IID")).toString();
    // Plug-ins of other Qt interfaces carry metadata too; the interface id tells them apart.
    if (iid != s_interfaceId) {
        d->errorString = QStringLiteral("it is a plug-in of the interface \"%1\", not of \"%2\"").arg(iid, s_interfaceId);
        return;
    }
    d->metaData = qtMetaData.value(QLatin1String("MetaData")).toObject();
    d->errorString = metaDataError(d->metaData);
    d->valid = d->errorString.isEmpty();
}

VxPluginMetaData::VxPluginMetaData(const QJsonObject &metaData, const QString &fileName)
    : d(new VxPluginMetaDataPrivate)
{
    // Kept as given, unlike in the constructor that reads a file; equality compares this string as
    // it stands.
    d->fileName = fileName;
    d->metaData = metaData;
    d->errorString = metaDataError(metaData);
    d->valid = d->errorString.isEmpty();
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

QString VxPluginMetaData::errorString() const
{
    return d->errorString;
}

QString VxPluginMetaData::pluginId() const
{
    const QString id = pluginObject(d->metaData).value(QLatin1String("Id")).toString();
    // Only the last suffix is cut: without an "Id", /p/foo.1.so gets the id "foo.1".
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
    // The error text takes no part in the comparison.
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
    // The address of a function in this library makes dladdr() report the library's own file.
    if (!dladdr(reinterpret_cast<void *>(&installedPluginDir), &info) || !info.dli_fname)
        return {};
    const QString libDir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    // cleanPath() folds ".." in the text alone and does not resolve symbolic links; findPlugins()
    // compares canonical paths for that.
    return QDir::cleanPath(libDir + QLatin1Char('/') + QLatin1String(VX_PLUGIN_DIR_FROM_LIBDIR));
}

// Only plug-ins belong in the platform's namespaces: say once per process why a file
// there is ignored, however often its namespace is searched.
static void reportRejected(const VxPluginMetaData &metaData)
{
    static QMutex mutex;
    static QSet<QString> reported;
    const QMutexLocker locker(&mutex);
    // The path alone is the key, so a file rejected later for another reason is not reported
    // again.
    if (reported.contains(metaData.fileName()))
        return;
    reported.insert(metaData.fileName());
    qCWarning(lcVxPlugins).nospace() << "ignoring " << metaData.fileName() << ": " << qUtf8Printable(metaData.errorString());
}

QList<VxPluginMetaData> VxPluginMetaData::findPlugins(const QString &directory,
                                                      std::function<bool(const VxPluginMetaData &)> filter,
                                                      SearchOptions options, QList<VxPluginMetaData> *rejected)
{
    QStringList roots = QCoreApplication::libraryPaths();
    const QString installed = installedPluginDir();
    // Appended last, so a plug-in in one of the application's library paths wins over one with the
    // same id here.
    if (!installed.isEmpty() && !roots.contains(installed))
        roots.append(installed);

    QList<VxPluginMetaData> result;
    QSet<QString> seenIds;
    QSet<QString> seenFolders;
    for (const QString &root : std::as_const(roots)) {
        const QDir dir(root + QLatin1Char('/') + directory);
        const QString canonical = dir.canonicalPath();
        // The canonical path is empty for a folder that doesn't exist. Two roots leading to the
        // same folder through links are searched once.
        if (canonical.isEmpty() || seenFolders.contains(canonical))
            continue;
        seenFolders.insert(canonical);

        // Sorting by name makes the choice between duplicates repeatable: if a.so and b.so in one
        // folder share an id, a.so is taken.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &entry : entries) {
            // Judged by the file name alone, so other files are skipped silently, without being
            // opened or reported.
            if (!QLibrary::isLibrary(entry.fileName()))
                continue;
            VxPluginMetaData metaData(entry.absoluteFilePath());
            // The constructor lets a missing or empty "VxPlugin" object pass. Here it makes the
            // file invalid unless the caller set AllowEmptyMetaData.
            if (metaData.isValid() && !(options & AllowEmptyMetaData) && pluginObject(metaData.rawData()).isEmpty()) {
                metaData.d->valid = false;
                metaData.d->errorString = metaData.rawData().contains(QLatin1String("VxPlugin"))
                    ? QStringLiteral("its \"VxPlugin\" metadata is empty")
                    : QStringLiteral("its metadata has no \"VxPlugin\" object");
            }
            if (!metaData.isValid()) {
                reportRejected(metaData);
                // The list gets the file in every search, while the warning appears once per
                // process.
                if (rejected)
                    rejected->append(metaData);
                continue;
            }
            const QString id = metaData.pluginId();
            if (seenIds.contains(id)) {
                qCDebug(lcVxPlugins) << "skipping plug-in found before in another folder" << id
                                     << metaData.fileName();
                continue;
            }
            // An empty filter accepts everything.
            if (filter && !filter(metaData))
                continue;
            // Noted only after the filter agreed, so a refused plug-in doesn't hide one with the
            // same id in a later folder.
            seenIds.insert(id);
            result.append(metaData);
        }
    }
    return result;
}

#include "moc_vxpluginmetadata.cpp"
