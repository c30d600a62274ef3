// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vxpluginfactory.h>

// A valid plug-in file whose factory offers no data source.
class NotASource : public QObject
{
public:
    explicit NotASource(QObject *parent)
        : QObject(parent)
    {
    }
};

VX_DECLARE_PLUGIN(NotASource_factory, "testplugin_broken.json", registerPlugin<NotASource>();)

#include "testplugin_broken.moc"
