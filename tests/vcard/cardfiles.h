// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Small helpers for tests that put vCard files on disk.

#include "testfiles.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace CardFiles
{
//! A vCard 3.0 whose formatted name is \a name.
inline QByteArray card(const QString &name)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() + "\r\nN:" + name.toUtf8()
        + ";;;;\r\nEMAIL;TYPE=INTERNET:someone@example.org\r\nEND:VCARD\r\n";
}

//! Writes \a data to \a path, making its folders; false on failure.
inline bool write(const QString &path, const QByteArray &data)
{
    return writeFile(path, data);
}

inline QByteArray read(const QString &path)
{
    return readFile(path);
}
}
