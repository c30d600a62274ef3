// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

namespace Amicor
{

/*
    The apart marks of ApartStore::instance() lifted to persons as the merges stand now:
    two persons are apart when a contact of one is marked apart from a contact of the
    other. Read once per search or solve; the marks are few, so this is cheap, and with
    no marks at all it is one query.
*/
class ApartPersons
{
public:
    static ApartPersons current();

    bool isEmpty() const { return m_partners.isEmpty(); }
    bool areApart(const QString &personUri, const QString &otherPersonUri) const;
    // Two members of \a group that are apart, or a pair of empty strings.
    std::pair<QString, QString> apartPairIn(const QSet<QString> &group) const;

private:
    QHash<QString, QSet<QString>> m_partners; // person URI -> the person URIs apart from it
};

} // namespace Amicor
