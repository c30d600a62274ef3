// SPDX-License-Identifier: LGPL-2.1-or-later
// A well-formed plug-in of the platform whose factory offers something else than a data source.

#include <vxpluginfactory.h>

class NotASource : public QObject
{
public:
    explicit NotASource(QObject *parent)
        : QObject(parent)
    {
    }
};

VX_DECLARE_PLUGIN(NotASource_factory, "notasource.json", registerPlugin<NotASource>();)

#include "notasource.moc"
