// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "commandtable.h"
#include "duplicategroups.h"

#include <optional>

class PeopleTool;

/*!
    The commands around duplicate rules and persons marked apart: "apart" and "unapart",
    with the options --rules and --region (for duplicates and merge --duplicates) and
    --apart (for unmerge), which the people commands read through the functions below.
*/
CommandFamily matchCommands();

//! Lets the people commands take this family's options; call after adding both families.
void allowMatchOptions(CommandTable &table);

/*!
    The rules that --rules and --region of \a call ask for, the finder's default without
    them; none, with the usage error written, for an unknown rule or --region alone.
*/
std::optional<DuplicateRules> duplicateRules(const Invocation &call);

//! Whether \a call asks for persons or contacts to be remembered apart (unmerge --apart).
bool marksApart(const Invocation &call);

//! "unmerge CONTACT... --apart": takes each contact out of its person and marks it apart from the rest.
int unmergeApart(PeopleTool &tool, const Invocation &call);
