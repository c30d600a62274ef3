// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testinterfaces.h"

#include <vxpluginfactory.h>

// The plug-in's greeting() reads an int that is only declared here, so the module carries an
// undefined reference that loading it must resolve.
extern int vxtestSymbolThatDoesNotExist;

class Broken : public TestInterface
{
public:
    explicit Broken(QObject *parent)
        : TestInterface(parent)
    {
    }
    QString greeting() const override { return QString::number(vxtestSymbolThatDoesNotExist); }
};

VX_DECLARE_PLUGIN(UnloadablePlugin_factory, "unloadableplugin.json", registerPlugin<Broken, TestInterface>();)

#include "unloadableplugin.moc"
