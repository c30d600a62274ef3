// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <contactcard.h>

#include <QtCore/QString>

/*!
    The readable form in which new and edit show a card in the user's editor: one
    "Field: value" line per field, lists as "- value [types]" lines, the note as an
    indented block, comments after "#".

    \code
    Name: Ana Müller
    Given name: Ana
    Family name: Müller
    Birthday: 1990-03-14
    Emails:
      - ana@example.org [work, pref]
    Phones:
      - +49 30 1234567 [cell]
    Addresses:
      - Hauptstraße 1 | Berlin | | 10115 | Germany [home]
    Note: |
      Met at the conference.
    \endcode

    read() changes only the fields whose text differs from the card's, so that every
    property the form doesn't show, and every field left alone, stays as it was.
*/
namespace CardTemplate
{
//! \a card in the readable form, under a comment that explains it.
QString write(const Amicor::ContactCard &card);

/*!
    Applies the fields of \a text to \a card; false with \a error (naming the line) when
    the text does not parse, and then \a card is left as it was.
*/
[[nodiscard]] bool read(const QString &text, Amicor::ContactCard *card, QString *error);
} // namespace CardTemplate
