// SPDX-License-Identifier: LGPL-2.1-or-later
// A test action plug-in that loads but whose factory offers nothing.

#include <vxpluginfactory.h>

VX_DECLARE_PLUGIN(EmptyActions_factory, "emptyactions.json", )

#include "emptyactions.moc"
