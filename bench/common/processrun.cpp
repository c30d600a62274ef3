// SPDX-License-Identifier: LGPL-2.1-or-later
#include "processrun.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs one child process with posix_spawn() and gives back its cost and, on request, its output.
// The order is fixed: spawn, read the pipe to its end, then reap with wait4(), where the clock
// stops.
extern char **environ;

namespace AmicorBench
{

ProcessCost runProcess(const QString &program, const QStringList &arguments, bool keepOutput)
{
    ProcessCost cost;
    QList<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        encoded.append(argument.toLocal8Bit());
    std::vector<char *> argv;
    // The pointers lead into encoded, which must stay unchanged until the spawn.
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Close-on-exec keeps the pipe's own descriptors out of the program; the duplicate on standard
    // output stays open.
    if (keepOutput && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        keepOutput = false;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }

    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds the write end, the read loop would never see the end.
    if (keepOutput) {
        ::close(pipeFds[1]);
        if (spawned == 0) {
            char buffer[65536];
            ssize_t got;
            // Emptied before waiting, or a child with much output would block on a full pipe.
            while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
                cost.output.append(buffer, got);
        }
        ::close(pipeFds[0]);
    }
    if (spawned != 0)
        return cost;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return cost;
    cost.msecs = double(timer.nsecsElapsed()) / 1e6;
    cost.peakKiB = usage.ru_maxrss;
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

} // namespace AmicorBench
