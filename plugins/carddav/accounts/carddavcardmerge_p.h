// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//  This header is not part of the public API of the CardDAV accounts library.

#include "amicorcarddavaccounts_export.h"

#include <QtCore/QByteArray>

#include <optional>

/*!
    Joins two edits of one card made apart, the user's and the server's, each from the
    same earlier version: a property (by name and group) that only one side changed is
    taken from that side. When both changed the same property differently there is no
    join: nullopt, and the caller keeps the user's version apart. REV and PRODID, which
    every writer sets anew, are taken from the server's side and never conflict.
*/
namespace CardDavCardMerge
{
AMICORCARDDAVACCOUNTS_EXPORT std::optional<QByteArray> merge(const QByteArray &base, const QByteArray &local, const QByteArray &server);
}
