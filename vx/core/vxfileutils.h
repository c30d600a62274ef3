// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcore_export.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace VxFileUtils
{
/*!
    Returns a name for a new entry of the local folder \a baseURL: \a oldName itself if
    nothing in the folder has that name, otherwise a numbered variant of it that keeps
    the extension: "contact.vcard" gives "contact (1).vcard", then "contact (2).vcard";
    a name that is numbered already counts on ("contact (2).vcard" gives
    "contact (3).vcard"). A compressed archive keeps its double extension
    ("a.tar.gz" gives "a (1).tar.gz"); a leading dot doesn't start an extension.

    The name is free when the function looks; create the file with an exclusive open
    if another process may race for it. When the numbered names in use have gaps, the
    name returned may fill one or follow the last: it takes only a few look-ups even
    when thousands of names are taken.

    Returns an empty string, with a warning, when \a baseURL is not a local folder
    (whose entries can't be checked here) or \a oldName is not a plain file name.
    Runs on any thread.
*/
VXCORE_EXPORT QString suggestName(const QUrl &baseURL, const QString &oldName);
}
