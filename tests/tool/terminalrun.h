// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Runs amicor-people on a pseudo-terminal, as a user at a terminal runs it: tables,
// questions and shortened card URIs are what a terminal gets, not a pipe.

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

/*
    Runs the tool named by AMICOR_PEOPLE with \a args on a pseudo-terminal \a columns wide,
    typing \a answer; what the terminal showed goes to \a shown. The exit code, or -1 when
    the tool could not be started or did not exit normally.
*/
inline int runToolOnTerminal(const QStringList &args, const QByteArray &answer, int columns, QByteArray *shown)
{
    QList<QByteArray> storage{qEnvironmentVariable("AMICOR_PEOPLE").toLocal8Bit()};
    for (const QString &arg : args)
        storage.append(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    winsize size{};
    size.ws_row = 40;
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        execv(argv.front(), argv.data());
        _exit(127);
    }
    if (child < 0)
        return -1;
    if (!answer.isEmpty() && write(master, answer.constData(), size_t(answer.size())) < 0)
        qWarning("cannot type the answer");
    QElapsedTimer timer;
    timer.start();
    char buffer[4096];
    while (timer.elapsed() < 60000) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 200) <= 0)
            continue;
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // the child closed the terminal
        shown->append(buffer, got);
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
