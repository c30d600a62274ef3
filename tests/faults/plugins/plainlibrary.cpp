// SPDX-License-Identifier: LGPL-2.1-or-later
// A shared library that is no plug-in at all.

extern "C" __attribute__((visibility("default"))) int faultsPlainLibraryFunction()
{
    return 42;
}
