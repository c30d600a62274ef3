// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsource.h"

#include <vxpluginfactory.h>

// A plug-in data source whose identifier "beta" differs from the one alpha and alphatwin share,
// registered with its factory as a BasePersonsDataSourceV2.
class BetaSource : public TestSource
{
public:
    explicit BetaSource(QObject *parent)
        : TestSource(QStringLiteral("beta"), QStringLiteral("beta"), parent)
    {
    }
};

VX_DECLARE_PLUGIN(BetaSource_factory, "testplugin_beta.json", registerPlugin<BetaSource, Amicor::BasePersonsDataSourceV2>();)

#include "testplugin_beta.moc"
