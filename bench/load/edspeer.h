// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

namespace AmicorBench
{
/*!
    Parses every card of \a contents with evolution-data-server's vCard parser and reads
    its FN and every EMAIL, as a client of that library would to list the contacts.
    Returns the number of bytes of the values read, so that nothing can be optimised away.
*/
qint64 parseWithEds(const QList<QByteArray> &contents);
//! The same for one card.
qint64 parseWithEds(const QByteArray &content);
}
