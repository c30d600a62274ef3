// SPDX-License-Identifier: LGPL-2.1-or-later
#include "abstracteditablecontact.h"

using namespace Amicor;

// Both special members are defaulted here, so construction and cleanup rest with AbstractContact.
AbstractEditableContact::AbstractEditableContact() = default;
AbstractEditableContact::~AbstractEditableContact() = default;
