// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxpluginfactory.h"
#include "vxcorelogging_p.h"
#include "vxtranslatabletext.h"

#include <QtCore/QPluginLoader>

// Turns plug-in metadata into a loaded factory and lets that factory make objects by class name.
// loadFactory() checks the metadata, loads the file and casts its root object, filling a Result
// with the reason when a step fails. Creators are added through registerPlugin(), and create()
// searches them in the order they were added, so they have to be registered before the first
// request. Creators and metadata share this private object, from which create() hands the metadata
// to the creator it picks.
class VxPluginFactoryPrivate
{
public:
    // The meta-object is that of the class a creator is offered under, which may be an interface
    // and not the class that the function makes.
    struct Creator {
        const QMetaObject *metaObject;
        VxPluginFactory::CreateInstanceFunction function;
    };
    QList<Creator> creators;
    VxPluginMetaData metaData;
};

VxPluginFactory::VxPluginFactory(QObject *parent)
    : QObject(parent)
    , d_ptr(new VxPluginFactoryPrivate)
{
}

VxPluginFactory::~VxPluginFactory() = default;

VxPluginMetaData VxPluginFactory::metaData() const
{
    Q_D(const VxPluginFactory);
    return d->metaData;
}

void VxPluginFactory::setMetaData(const VxPluginMetaData &metaData)
{
    Q_D(VxPluginFactory);
    d->metaData = metaData;
}

VxPluginFactory::Result<VxPluginFactory> VxPluginFactory::loadFactory(const VxPluginMetaData &metaData)
{
    Result<VxPluginFactory> result;
    const QString fileName = metaData.fileName();
    // A record with a path but unusable metadata is reported with its own reason; one without a
    // path goes on to the next test, which can only name the id.
    if (!fileName.isEmpty() && !metaData.isValid()) {
        result.errorDetails = QStringLiteral("The plugin %1 cannot be used: %2").arg(fileName, metaData.errorString());
        result.errorString = vxTranslatableInContext("vxcore6", "VxPluginFactory", "The plugin %1 cannot be used: %2")
                                 .subs(fileName)
                                 .subs(metaData.errorString())
                                 .toString();
        result.errorReason = UnloadablePlugin;
        return result;
    }
    if (fileName.isEmpty()) {
        result.errorDetails = QStringLiteral("Could not find plugin %1").arg(metaData.pluginId());
        result.errorString = vxTranslatableInContext("vxcore6", "VxPluginFactory", "Could not find plugin %1")
                                 .subs(metaData.pluginId())
                                 .toString();
        result.errorReason = UnloadablePlugin;
        return result;
    }
    // The loader stays alive implicitly: Qt keeps a plug-in's library loaded while its root object lives.
    QPluginLoader loader(fileName);
    // Loads the library if needed; further loads of the same file give the same root object, so
    // callers share the factory and must not delete it.
    QObject *instance = loader.instance();
    if (!instance) {
        result.errorDetails = loader.errorString();
        result.errorString = loader.errorString();
        result.errorReason = UnloadablePlugin;
        // Callers report the result's text once, with their own context: no second warning here.
        qCDebug(lcVxPlugins) << "could not load plug-in" << fileName << loader.errorString();
        return result;
    }
    // The cast goes by the interface id from Q_DECLARE_INTERFACE, which a factory answers through
    // the Q_INTERFACES line of VX_DECLARE_PLUGIN.
    auto *factory = qobject_cast<VxPluginFactory *>(instance);
    if (!factory) {
        result.errorDetails = QStringLiteral("The plugin %1 does not provide a VxPluginFactory").arg(fileName);
        result.errorString = vxTranslatableInContext("vxcore6", "VxPluginFactory", "The plugin %1 does not provide a VxPluginFactory")
                                 .subs(fileName)
                                 .toString();
        result.errorReason = NotAFactory;
        return result;
    }
    // The factory is shared, so valid metadata from an earlier load stays in place.
    if (!factory->metaData().isValid())
        factory->setMetaData(metaData);
    result.plugin = factory;
    return result;
}

void VxPluginFactory::failedInstantiation(const char *className, const VxPluginMetaData &metaData,
                                          QString *errorString, QString *errorDetails)
{
    // One literal serves as translation key and log text; %1 is the class, %2 the file.
    static const char message[] = "VxPluginFactory could not create a %1 instance from %2";
    const QString name = QString::fromLatin1(className);
    *errorString = vxTranslatableInContext("vxcore6", "VxPluginFactory", message).subs(name).subs(metaData.fileName()).toString();
    *errorDetails = QString::fromLatin1(message).arg(name, metaData.fileName());
    logFailedInstantiationMessage(className, metaData);
}

void VxPluginFactory::logFailedInstantiationMessage(const char *className, const VxPluginMetaData &metaData)
{
    qCDebug(lcVxPlugins) << "could not create an instance of" << className << "from" << metaData.fileName();
}

QObject *VxPluginFactory::create(const char *iface, QWidget *parentWidget, QObject *parent, const QVariantList &args)
{
    Q_D(VxPluginFactory);
    for (const VxPluginFactoryPrivate::Creator &creator : std::as_const(d->creators)) {
        // Climbs from the registered class up to QObject: a creator registered under B, derived
        // from A, answers requests for B, A and QObject.
        for (const QMetaObject *mo = creator.metaObject; mo; mo = mo->superClass()) {
            // The first match decides: if its function gives null, later creators are not tried.
            if (qstrcmp(mo->className(), iface) == 0)
                return creator.function(parentWidget, parent, d->metaData, args);
        }
    }
    return nullptr;
}

void VxPluginFactory::registerPlugin(const QMetaObject *metaObject, CreateInstanceFunction creator)
{
    Q_D(VxPluginFactory);
    Q_ASSERT(metaObject && creator);
    d->creators.append({metaObject, creator});
}

#include "moc_vxpluginfactory.cpp"
