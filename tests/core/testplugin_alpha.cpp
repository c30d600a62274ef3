// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsource.h"

#include <vxpluginfactory.h>

// A plug-in data source that reports the identifier "alpha", which the alphatwin plug-in reports
// too, so changing it here ends that clash.
class AlphaSource : public TestSource
{
public:
    explicit AlphaSource(QObject *parent)
        : TestSource(QStringLiteral("alpha"), QStringLiteral("alpha"), parent)
    {
    }
};

VX_DECLARE_PLUGIN(AlphaSource_factory, "testplugin_alpha.json", registerPlugin<AlphaSource, Amicor::BasePersonsDataSourceV2>();)

#include "testplugin_alpha.moc"
