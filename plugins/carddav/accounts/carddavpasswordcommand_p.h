// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include <QtCore/QStringList>

#include <functional>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

/*!
    The password command of an account (CardDavAccount::passwordCommand()): the program
    runs with its arguments as given, without a shell, so that no part of them is
    interpreted; the first line of its standard output is the password. Neither of its
    outputs is logged or kept beyond that line.
*/
namespace CardDavPasswordCommand
{
constexpr int timeoutMs = 30000;

//! Runs \a command; \a done gets the password, or an empty one and the reason, on \a context's thread.
void run(const QStringList &command, QObject *context,
         const std::function<void(const QString &password, const QString &error)> &done);
}
