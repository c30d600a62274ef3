// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vxpluginfactory.h>

// Of the right interface, without a "VxPlugin" object.
VX_DECLARE_PLUGIN(NoMetaDataPlugin_factory, "nometadataplugin.json", )

#include "nometadataplugin.moc"
