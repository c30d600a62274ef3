// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Small file-system fixtures shared by the tests.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

//! Writes \a data to \a path, making missing folders; false if anything failed.
inline bool writeFile(const QString &path, const QByteArray &data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

//! Appends \a data to the file \a path; false if anything failed.
inline bool appendFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(data) == data.size();
}

//! The content of \a path; empty if it can't be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

//! Makes the symbolic link \a linkPath to \a target, making missing folders.
inline bool makeLink(const QString &target, const QString &linkPath)
{
    return QDir().mkpath(QFileInfo(linkPath).absolutePath()) && QFile::link(target, linkPath);
}

//! Removes everything inside \a path (links are removed, not followed); false if anything stayed.
inline bool clearFolder(const QString &path)
{
    const QDir folder(path);
    bool removed = true;
    for (const QString &entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QFileInfo info(folder.filePath(entry));
        removed &= info.isDir() && !info.isSymLink() ? QDir(info.filePath()).removeRecursively()
                                                     : QFile::remove(info.filePath());
    }
    return removed;
}
