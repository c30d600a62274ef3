// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QScopedPointer>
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
    //! The card was larger than the reader's card limit: its data was dropped while reading.
    bool addressDataTooLarge = false;
    bool isAddressBook = false;
    QStringList principalHrefs;
    QStringList homeSetHrefs;
    QString displayName;
};

//! What a multi-status answer held; ok false, with the reason in error, when it was no such answer.
struct AMICORCARDDAVACCOUNTS_EXPORT CardDavMultiStatus {
    bool ok = false;
    QString error;
    QString syncToken;
    QList<CardDavResponse> responses;

    //! The whole \a body read at once, as CardDavMultiStatusReader reads it.
    [[nodiscard]] static CardDavMultiStatus parse(const QByteArray &body, qsizetype cardLimit = -1);
};

class CardDavMultiStatusReaderPrivate;

/*!
    Reads a WebDAV multi-status body (RFC 4918) with the CardDAV (RFC 6352) and sync
    (RFC 6578) properties as a stream: addData() takes each piece as it arrives off the
    network, so that no answer is held twice, and a card beyond the card limit is dropped
    while it arrives (its response says so) instead of growing without bound. Unknown
    elements are skipped at any depth without recursion. The answer is finished() once
    the last piece arrived; a body that is no well-formed XML or has no multistatus root
    gives ok false and the reason.
*/
class AMICORCARDDAVACCOUNTS_EXPORT CardDavMultiStatusReader
{
public:
    //! A reader that keeps cards of up to \a cardLimit characters; negative: any size.
    explicit CardDavMultiStatusReader(qsizetype cardLimit = -1);
    ~CardDavMultiStatusReader();

    //! Reads the next piece of the body.
    void addData(const QByteArray &data);
    //! The answer, once the whole body was given; the reader is spent.
    [[nodiscard]] CardDavMultiStatus finish();

private:
    Q_DISABLE_COPY(CardDavMultiStatusReader)
    QScopedPointer<CardDavMultiStatusReaderPrivate> d;
};
