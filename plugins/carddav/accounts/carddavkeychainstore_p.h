// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "carddavsecretstore_p.h"

/*!
    The secret store through QtKeychain. Used only where a secret service answers on
    the session bus: without one QtKeychain would fall back to nothing useful, and a
    headless machine would wait for bus time-outs. Never with QtKeychain's plain-text
    fallback.
*/
class CardDavKeychainStore final : public CardDavSecretStore
{
public:
    //! True when a secret service is registered on the session bus; checked once.
    bool isAvailable() const override;
    void read(const QString &accountId, QObject *context, const ReadDone &done) override;
    void write(const QString &accountId, const QString &password, QObject *context, const Done &done) override;
    void remove(const QString &accountId, QObject *context, const Done &done) override;
};
