// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testinterfaces.h"

// Constructors that only hand the parent up to QObject, which deletes the object along with that
// parent.
TestInterface::TestInterface(QObject *parent)
    : QObject(parent)
{
}

TestDerivedInterface::TestDerivedInterface(QObject *parent)
    : TestInterface(parent)
{
}

UnrelatedInterface::UnrelatedInterface(QObject *parent)
    : QObject(parent)
{
}

#include "moc_testinterfaces.cpp"
