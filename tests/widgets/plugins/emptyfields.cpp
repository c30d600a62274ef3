// SPDX-License-Identifier: LGPL-2.1-or-later
// A field-widget plug-in whose factory offers no field-widget factory: it yields no object.
#include <vxpluginfactory.h>

VX_DECLARE_PLUGIN(EmptyFields_factory, "fieldplugin.json", )

#include "emptyfields.moc"
