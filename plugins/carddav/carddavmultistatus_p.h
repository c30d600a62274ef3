// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

//! One <response> of a WebDAV multi-status answer, with the properties this client asks for.
struct CardDavResponse {
    QString href;
    //! The response's own status (a removed member of a sync report: 404); 0 when its propstats carry one.
    int status = 0;
    //! Only properties of a propstat with a 2xx status are taken.
    QString etag;
    QByteArray addressData;
    bool hasAddressData = false;
    bool isAddressBook = false;
    QStringList principalHrefs;
    QStringList homeSetHrefs;
    QString displayName;
};

/*!
    A WebDAV multi-status body (RFC 4918), read with the CardDAV (RFC 6352) and sync
    (RFC 6578) properties. Unknown elements are skipped; a body that is no well-formed
    XML or has no multistatus root gives ok false and the reason in error.
*/
struct AMICORCARDDAVACCOUNTS_EXPORT CardDavMultiStatus {
    bool ok = false;
    QString error;
    QString syncToken;
    QList<CardDavResponse> responses;

    [[nodiscard]] static CardDavMultiStatus parse(const QByteArray &body);
};
