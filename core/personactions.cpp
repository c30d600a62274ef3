// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personactions.h"

#include "amicorcore_debug_p.h"
#include "persondata.h"

#include <abstractpersonaction.h>
#include <vxpluginfactory.h>
#include <vxpluginmetadata.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtGui/QAction>

namespace Amicor
{

/*
    Action plug-in objects are kept across calls, by plug-in file: actions may call
    back into the object that made them after actionsForPerson() returned, and making a
    new object on every call would leak one per call. They belong to the application
    object, so they go before the plug-in libraries are unloaded at exit.
*/
using PluginCache = QHash<QString, QPointer<AbstractPersonAction>>;
Q_GLOBAL_STATIC(PluginCache, s_plugins)

static AbstractPersonAction *actionPlugin(const VxPluginMetaData &metaData)
{
    QPointer<AbstractPersonAction> &cached = (*s_plugins)[metaData.fileName()];
    if (cached)
        return cached;

    const auto result = VxPluginFactory::instantiatePlugin<AbstractPersonAction>(metaData);
    if (!result) {
        // A broken file stays broken for the process: say so once, not at every call.
        static QSet<QString> reported;
        if (!reported.contains(metaData.fileName())) {
            reported.insert(metaData.fileName());
            qCWarning(lcPeopleCore) << "could not load plugin" << metaData.fileName() << result.errorDetails;
        }
        return nullptr;
    }
    qCDebug(lcPeopleCore) << "found plugin" << metaData.fileName();
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread())
        result.plugin->setParent(app);
    cached = result.plugin;
    return result.plugin;
}

QList<QAction *> actionsForPerson(const QString &uri, QObject *parent)
{
    const PersonData person(uri);

    QList<AbstractPersonAction *> plugins;
    const QList<VxPluginMetaData> found = VxPluginMetaData::findPlugins(QStringLiteral("amicor/actions"));
    for (const VxPluginMetaData &metaData : found) {
        if (AbstractPersonAction *plugin = actionPlugin(metaData))
            plugins.append(plugin);
    }

    QList<QAction *> actions;
    for (AbstractPersonAction *plugin : std::as_const(plugins))
        actions.append(plugin->makeActions(person, parent));
    return actions;
}

} // namespace Amicor

#include "moc_personactions.cpp"
