// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QString>

//! Where the address book lives below a data folder, and what can be wrong with it.
namespace DataFolder
{
//! The folder of the vCard files, as the vCard source reads it.
QString cardsFolder();
//! The contact URI of the card file \a absolutePath (the first card of a file of several).
QString cardUri(const QString &absolutePath);
//! The card file of the vCard contact URI \a uri; empty for a URI of another source.
QString cardFile(const QString &uri);
//! Whether \a folder or a folder below it holds a vCard file.
bool hasCards(const QString &folder);
/*!
    Why \a dataDir (given with --data-dir) is not a data folder although it holds cards,
    as a user would be told; empty when it is none of that: it is the card folder
    itself, or a folder of cards without "amicorvcard/".
*/
QString misplacedCards(const QString &dataDir);
}
