// SPDX-License-Identifier: LGPL-2.1-or-later
#include "basepersonsdatasourcev2.h"

using namespace Amicor;

// Adds no state of its own: parent and arguments go on to BasePersonsDataSource.
BasePersonsDataSourceV2::BasePersonsDataSourceV2(QObject *parent, const QVariantList &args)
    : BasePersonsDataSource(parent, args)
{
}

BasePersonsDataSourceV2::~BasePersonsDataSourceV2() = default;

#include "moc_basepersonsdatasourcev2.cpp"
