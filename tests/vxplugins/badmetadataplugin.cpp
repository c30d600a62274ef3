// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vxpluginfactory.h>

// Of the right interface, but its metadata says "EnabledByDefault": "yes".
VX_DECLARE_PLUGIN(BadMetaDataPlugin_factory, "badmetadataplugin.json", )

#include "badmetadataplugin.moc"
