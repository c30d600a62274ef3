// SPDX-License-Identifier: LGPL-2.1-or-later
#include "texteditor.h"

#include "output.h"
#include "peopletool.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryFile>

namespace
{
// Runs the user's editor on a temporary file, round after round, until the caller's check accepts
// the text, the text comes back as it was, or something fails. Each refusal puts its reason on top
// as a marked line, which is stripped again before the next comparison and check.
const QLatin1String s_errorMark("# error: ");

QString editorCommand()
{
    // A variable that is unset or blank falls through to the next.
    for (const char *variable : {"VISUAL", "EDITOR"}) {
        const QString command = qEnvironmentVariable(variable).trimmed();
        if (!command.isEmpty())
            return command;
    }
    return QStringLiteral("vi");
}

// The text without the error lines put on top of it.
QString withoutErrorLines(const QString &text)
{
    QString rest = text;
    while (rest.startsWith(s_errorMark)) {
        const qsizetype end = rest.indexOf(u'\n');
        rest = end < 0 ? QString() : rest.mid(end + 1);
    }
    return rest;
}
} // namespace

namespace TextEditor
{
bool isAvailable()
{
    return PeopleTool::canAsk() || qEnvironmentVariableIsSet("VISUAL") || qEnvironmentVariableIsSet("EDITOR");
}

Outcome edit(const QString &text, const QString &suffix, const std::function<bool(const QString &, QString *)> &accept)
{
    QString shown = text;
    QString refused;
    const QString command = editorCommand();
    for (;;) {
        // Card data is private: QTemporaryFile makes the file readable by the user alone.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/amicor-people-XXXXXX") + suffix);
        // Flushed because the editor opens the file by name and would miss text still in the
        // buffer.
        if (!file.open() || file.write(shown.toUtf8()) < 0 || !file.flush()) {
            PeopleTool::fail(QStringLiteral("cannot write a file for the editor: %1").arg(file.errorString()));
            return Outcome::Failed;
        }
        // Through the shell, as other programs run $EDITOR: it may carry options ("code --wait").
        QProcess editor;
        editor.setProgram(QStringLiteral("/bin/sh"));
        // The file name travels as "$1" instead of being pasted into the command, so the shell
        // does not split or expand it; the extra "sh" fills $0.
        editor.setArguments({QStringLiteral("-c"), command + QLatin1String(" \"$1\""), QStringLiteral("sh"), file.fileName()});
        editor.setProcessChannelMode(QProcess::ForwardedChannels);
        editor.setInputChannelMode(QProcess::ForwardedInputChannel);
        editor.start();
        // Waits without a time limit. A non-zero exit drops the edit even if the file was saved.
        if (!editor.waitForFinished(-1) || editor.exitStatus() != QProcess::NormalExit || editor.exitCode() != 0) {
            PeopleTool::fail(QStringLiteral("the editor (%1) did not end normally; nothing written").arg(command));
            return Outcome::Failed;
        }
        // Opened anew by name, since an editor may save by replacing the file.
        QFile saved(file.fileName());
        if (!saved.open(QIODevice::ReadOnly)) {
            PeopleTool::fail(QStringLiteral("cannot read what the editor saved: %1").arg(saved.errorString()));
            return Outcome::Failed;
        }
        const QString edited = withoutErrorLines(QString::fromUtf8(saved.readAll()));
        // Compared with the first text, not the last shown: undoing a refused change also ends as
        // Unchanged.
        if (edited == text)
            return Outcome::Unchanged;
        QString error;
        if (accept(edited, &error))
            return Outcome::Accepted;
        // The same text refused twice in a row ends the loop.
        if (edited == refused) {
            PeopleTool::fail(error + QLatin1String("; nothing written"));
            return Outcome::Failed;
        }
        refused = edited;
        Output::status(QStringLiteral("amicor-people: %1; opening the editor again").arg(error));
        shown = s_errorMark + error + u'\n' + edited;
    }
}
} // namespace TextEditor
