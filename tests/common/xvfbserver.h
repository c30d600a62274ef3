// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// An X server of a test's own, for tests that drive an app with real key events: Xvfb on
// a display it picks itself (-displayfd), killed with the test (parent-death signal), and
// xdotool to type into it. Call startXvfb() in main() before the application object.

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace XvfbServer
{
/*!
    Starts Xvfb and points DISPLAY and QT_QPA_PLATFORM (xcb) at it; false, with the reason
    in \a whyNot, when Xvfb or xdotool is missing or the server doesn't start.
*/
[[nodiscard]] inline bool startXvfb(QProcess *server, QString *whyNot)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        *whyNot = QStringLiteral("Xvfb is not installed");
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        *whyNot = QStringLiteral("xdotool is not installed");
        return false;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        *whyNot = QStringLiteral("no pipe for the display number");
        return false;
    }
    server->setChildProcessModifier([fds] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(fds[0]);
    });
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start(xvfb, {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ::close(fds[1]);
    // The server writes its display number and a line feed once it takes connections.
    QByteArray display;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        display.append(c);
    ::close(fds[0]);
    if (!server->waitForStarted() || display.isEmpty()) {
        *whyNot = QStringLiteral("Xvfb did not start");
        return false;
    }
    qputenv("DISPLAY", ":" + display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

//! Runs xdotool with \a arguments (real key events through the X server); true when it succeeded.
[[nodiscard]] inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}
} // namespace XvfbServer
