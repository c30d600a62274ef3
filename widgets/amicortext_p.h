// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It may change from version to version without notice.

#include <vxtranslatabletext.h>

/*
    A text of the widgets in the catalogue domain "amicor6", in \a context ("" for none).
    lupdate reads the calls as it reads translate(), so every text written this way lands
    in the library's TS files (see cmake/AmicorTranslations.cmake).
*/
inline VxTranslatableText amicorText(const char *context, const char *text)
{
    return *context ? vxTranslatableInContext("amicor6", context, text) : vxTranslatable("amicor6", text);
}
