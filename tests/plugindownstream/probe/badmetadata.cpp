// SPDX-License-Identifier: LGPL-2.1-or-later
// A factory with nothing to make: discovery must turn the file down for its metadata alone.
#include <Amicor/vxpluginfactory.h>

VX_DECLARE_PLUGIN(BadMetaData_factory, "badmetadata.json", )

#include "badmetadata.moc"
