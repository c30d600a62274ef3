// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It may change from version to version without notice.

#include <QtCore/QModelIndex>
#include <QtCore/QStringList>

namespace Amicor
{
// What the widgets show of a person beside the name, to tell persons apart.
namespace PersonSummary
{
// The contacts a person URI stands for: those of a merged person, or the contact itself.
QStringList contactUris(const QString &personUri);
// Where a contact comes from, for users: its source and file ("vcard · ana.vcf").
QString sourceOf(const QString &contactUri);
// The preferred e-mail address, phone number and source (or number of contacts) of the
// persons-model row \a person, joined by " · "; the parts it lacks are left out.
QString details(const QModelIndex &person);
}
} // namespace Amicor
