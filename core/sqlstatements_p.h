// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "amicorcore_debug_p.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <initializer_list>

namespace Amicor
{

/*
    How the stores of the core run their statements: a fresh query of \a sql on \a db, run
    with \a values bound in order (never part of the SQL text), inactive when it could not
    run. A database that never opened is not asked at all, so that every statement fails
    quietly instead of warning on each call; why a statement failed is for debugging.
*/
inline QSqlQuery execStatement(const QSqlDatabase &db, const char *sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query(db);
    if (!db.isOpen())
        return query;
    if (!query.prepare(QLatin1String(sql))) {
        qCDebug(lcPeopleCore) << "Couldn't prepare" << sql << query.lastError().text();
        return query;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qCDebug(lcPeopleCore) << "Couldn't run" << sql << query.lastError().text();
    return query;
}

} // namespace Amicor
