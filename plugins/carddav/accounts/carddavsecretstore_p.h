// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

/*!
    Where account passwords are kept between runs: the desktop's secret store. The
    process has one, behind this interface: the QtKeychain one (carddavkeychainstore_p.h)
    unless a test puts its own in place with setInstance().

    Each request answers once through its callback, on the GUI thread, unless \a context
    is gone by then.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavSecretStore
{
public:
    //! The end of a request: \a error is empty on success, else one line saying why.
    using Done = std::function<void(const QString &error)>;
    //! The end of a read: the password, or an empty one and the reason.
    using ReadDone = std::function<void(const QString &password, const QString &error)>;

    CardDavSecretStore() = default;
    virtual ~CardDavSecretStore();

    //! True when a store runs, so that passwords can be kept between runs; cheap.
    virtual bool isAvailable() const = 0;
    virtual void read(const QString &accountId, QObject *context, const ReadDone &done) = 0;
    virtual void write(const QString &accountId, const QString &password, QObject *context, const Done &done) = 0;
    //! Drops the password of \a accountId; nothing stored is success.
    virtual void remove(const QString &accountId, QObject *context, const Done &done) = 0;

    /*!
        Drops the password of \a accountId and waits for the store's answer, at most
        \a timeoutMs; empty when none is kept any more (or no store runs), else why not.
    */
    [[nodiscard]] QString removeAndWait(const QString &accountId, int timeoutMs = 10000);

    //! The process's store, made on first use.
    static CardDavSecretStore *instance();
    //! Puts \a store in place of the process's; null brings the QtKeychain one back. For tests.
    static void setInstance(std::unique_ptr<CardDavSecretStore> store);

private:
    Q_DISABLE_COPY_MOVE(CardDavSecretStore)
};
