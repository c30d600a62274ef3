// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Runs personmanager_writer: a change of the merges made by another program.

#include <QtCore/QProcess>
#include <QtCore/QStringList>

//! Runs "personmanager_writer \a database \a command" to its end; false, with its error in \a why, if it failed.
inline bool changeInAnotherProcess(const QString &database, const QStringList &command, QString *why)
{
    QProcess writer;
    writer.start(QStringLiteral(WRITER_PATH), QStringList{database} + command);
    const bool finished = writer.waitForFinished(30000);
    *why = QString::fromLocal8Bit(writer.readAllStandardError()) + writer.errorString();
    return finished && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
}
