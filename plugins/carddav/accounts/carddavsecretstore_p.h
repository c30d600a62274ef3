// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include <QtCore/QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

/*!
    The desktop's secret store (through QtKeychain), where account passwords are kept
    between runs. Used only where a secret service answers on the session bus: without
    one QtKeychain would fall back to nothing useful, and a headless machine would wait
    for bus time-outs. Never with QtKeychain's plain-text fallback.
*/
namespace CardDavSecretStore
{
//! True when a secret service is registered on the session bus; cheap, checked once.
bool isAvailable();
//! Reads the password of \a accountId; \a done gets it, or an empty one and the reason.
void read(const QString &accountId, QObject *context, const std::function<void(const QString &password, const QString &error)> &done);
//! Stores the password of \a accountId; failures are warned about.
void write(const QString &accountId, const QString &password);
/*!
    Drops the password of \a accountId and waits for the store's answer, at most
    \a timeoutMs; true when none is kept any more (or no store runs).
*/
[[nodiscard]] bool removeAndWait(const QString &accountId, int timeoutMs = 10000);
}
