// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testinterfaces.h"

#include <vxpluginfactory.h>

class Greeter : public TestDerivedInterface
{
public:
    explicit Greeter(QObject *parent)
        : TestDerivedInterface(parent)
    {
    }
    QString greeting() const override { return QStringLiteral("hello"); }
};

// Registered under the derived interface; callers ask for the base.
VX_DECLARE_PLUGIN(ValidPlugin_factory, "validplugin.json", registerPlugin<Greeter, TestDerivedInterface>();)

#include "validplugin.moc"
