// SPDX-License-Identifier: LGPL-2.1-or-later
#include "abstractpersonaction.h"

using namespace Amicor;

// Hands the parent on to QObject, so a given parent deletes this object with itself.
AbstractPersonAction::AbstractPersonAction(QObject *parent)
    : QObject(parent)
{
}

AbstractPersonAction::~AbstractPersonAction() = default;

#include "moc_abstractpersonaction.cpp"
