// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

namespace VxContacts
{
/*
    The decoders of a line's value: transfer encodings, escapes and data URIs. The
    charset is VCardTextDecoder's job.
*/
namespace VCardValue
{
//! Undoes "=XX" escapes; a '=' that starts no escape is kept as written.
QByteArray decodeQuotedPrintable(QByteArrayView in);
//! Turns "\r\n" and lone "\r" into "\n".
void normalizeNewlines(QString &text);
//! The backslash escapes of one value resolved; \a legacy: vCard 2.1 rules.
QString unescapedPart(QStringView text, bool legacy);
//! Splits \a text at every \a separator that no backslash escapes, and unescapes the parts.
QStringList splitEscaped(const QString &text, char16_t separator, bool legacy);
//! unescapedPart() of a whole value, without a copy when there is nothing to resolve.
QString unescaped(const QString &text, bool legacy);
/*!
    A vCard 2.1 value in the escaped form of vCard 3.0: a backslash that 2.1 reads as
    itself (one not before ';', ',' or another backslash) is doubled, so that it keeps
    its meaning when the value is written into a newer card.
*/
QString legacyEscapesUpgraded(const QString &text);
//! RFC 6868 escapes of parameter values: ^n newline, ^' double quote, ^^ caret.
QString decodeCaret(const QString &text);
//! "image/jpeg", "jpeg" and "JPEG" all give "JPEG".
QString normalizedImageType(const QString &type);
//! Base64 as the cards carry it: characters outside the alphabet are skipped.
QByteArray decodeBase64(QByteArrayView in);
//! The bytes and image type of the URI \a uri, which starts with "data:"; false without a ','.
bool parseDataUri(QByteArrayView uri, QByteArray &bytes, QString &type);
} // namespace VCardValue
} // namespace VxContacts
