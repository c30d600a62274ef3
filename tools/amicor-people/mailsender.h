// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

/*!
    The sender of a mail (RFC 5322), as add-email offers it: the From header of the
    message, unfolded, its encoded words (RFC 2047) decoded, split into the display name
    and the address.
*/
struct MailSender {
    QString name; //!< may be empty
    QString address;

    //! The sender of \a message (its header, or the whole mail); an empty address when it names none.
    static MailSender of(const QByteArray &message);
};
