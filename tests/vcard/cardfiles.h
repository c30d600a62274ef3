// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Small helpers for tests that put vCard files on disk.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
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
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}
