// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavpasswordcommand_p.h"

#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include <memory>

namespace CardDavPasswordCommand
{
// Runs the password command and hands the first line of its output to the callback. The process
// ending, failing to start or overrunning the time-out all lead to the finish lambda, which reads
// the output, schedules the process for deletion and answers once. With an empty command the
// callback runs before this function returns. The process is a child of the context, so destroying
// the context ends both, and then no answer comes.
void run(const QStringList &command, QObject *context, const std::function<void(const QString &, const QString &)> &done)
{
    if (command.isEmpty() || command.constFirst().isEmpty())
        return done(QString(), QStringLiteral("no password command is set"));
    auto *process = new QProcess(context);
    // The command's own complaints go to the terminal, as when the user runs it; never to a log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A command that reads its input meets end of file instead of waiting for someone to type.
    process->setStandardInputFile(QProcess::nullDevice());
    const QString program = command.constFirst();
    // Failing to start, exiting and the time-out may each come; the first one answers.
    auto answered = std::make_shared<bool>(false);
    auto finish = [process, program, done, answered](const QString &error) {
        // kill() after a time-out still brings a finished signal with a crash exit; the flag drops
        // that second answer.
        if (std::exchange(*answered, true))
            return;
        QString password;
        if (error.isEmpty()) {
            QByteArray out = process->readAllStandardOutput();
            // Output of "secret" followed by CR and LF is cut at index 7, and the CR left at its
            // end is then chopped. Spaces stay part of the password.
            const qsizetype end = out.indexOf('\n');
            password = QString::fromUtf8(end < 0 ? out : out.left(end));
            if (password.endsWith(QLatin1Char('\r')))
                password.chop(1);
            out.fill('\0');
        }
        process->deleteLater();
        if (error.isEmpty() && password.isEmpty())
            return done(QString(), QStringLiteral("the password command \"%1\" printed no password").arg(program));
        done(password, error);
    };
    QObject::connect(process, &QProcess::finished, context, [program, finish](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            return finish(QStringLiteral("the password command \"%1\" failed (exit status %2)").arg(program).arg(code));
        finish(QString());
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [program, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(QStringLiteral("the password command \"%1\" could not be started").arg(program));
    });
    QTimer::singleShot(timeoutMs, process, [process, program, finish] {
        process->kill();
        finish(QStringLiteral("the password command \"%1\" did not end within %2 s").arg(program).arg(timeoutMs / 1000));
    });
    process->start(program, command.mid(1));
}
}
