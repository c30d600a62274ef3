// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testsource.h"

#include <vxpluginfactory.h>

// Reports the identifier of the alpha plug-in, whose file is found first.
class AlphaTwinSource : public TestSource
{
public:
    explicit AlphaTwinSource(QObject *parent)
        : TestSource(QStringLiteral("alpha"), QStringLiteral("alphatwin"), parent)
    {
    }
};

VX_DECLARE_PLUGIN(AlphaTwinSource_factory, "testplugin_alphatwin.json", registerPlugin<AlphaTwinSource, Amicor::BasePersonsDataSourceV2>();)

#include "testplugin_alphatwin.moc"
