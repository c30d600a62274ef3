// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fakedatasource.h"

#include "moc_fakedatasource.cpp"
