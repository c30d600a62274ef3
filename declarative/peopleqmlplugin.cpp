// SPDX-License-Identifier: LGPL-2.1-or-later
// The plug-in that the QML engine loads for "import org.vantor.people". The types are
// registered by the generated qml_register_types_org_vantor_people(); the plug-in adds
// what registration cannot: an avatar provider in every engine that imports the module.

#include "actiontype.h"
#include "avatarimageprovider.h"
#include "declarativecatalogue_p.h"

#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>

extern void qml_register_types_org_vantor_people();

class PeopleQMLPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid_old)
public:
    explicit PeopleQMLPlugin(QObject *parent = nullptr)
        : QQmlExtensionPlugin(parent)
    {
        // Keeps the linker from dropping the registration function and its module
        // registration object.
        volatile auto registration = &qml_register_types_org_vantor_people;
        Q_UNUSED(registration)
        // By name too, for values that reach QML or QVariant as "ActionType::ActionType".
        qRegisterMetaType<ActionType::ActionType>();
    }

    void registerTypes(const char *uri) override { Q_UNUSED(uri) }

    void initializeEngine(QQmlEngine *engine, const char *uri) override
    {
        Q_UNUSED(uri)
        installDeclarativeCatalogue();
        engine->addImageProvider(AvatarImageProvider::providerId(), new AvatarImageProvider);
    }
};

#include "peopleqmlplugin.moc"
