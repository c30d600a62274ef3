// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// The physical floor of a load: what a plain C program does to get every card's bytes,
// and nothing more. No Qt: a library's convenience layer would raise the floor and hide
// the distance to it.

#include <cstdint>

namespace AmicorBench
{

struct FloorResult {
    long files = 0;
    std::int64_t bytes = 0;
};

/*!
    Walks the tree \a root with readdir() (d_type, with fstatat() only where the file
    system does not tell), skipping hidden entries, and reads every card file (names ending
    in ".vcf" or ".vcard") with open(), read() into one reused buffer, and close().
    With \a threads above 1 the walk lists the files first and that many threads read them.
*/
FloorResult posixReadTree(const char *root, int threads = 1);

//! The processors this process may run on (its affinity mask), at least 1.
int availableCores();

} // namespace AmicorBench
