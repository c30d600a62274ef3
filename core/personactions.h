// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include <QtCore/QList>
#include <QtCore/QObject>

QT_BEGIN_NAMESPACE
class QAction;
QT_END_NAMESPACE

namespace Amicor
{
Q_NAMESPACE_EXPORT(AMICORCORE_EXPORT)

//! What an action made by an action plug-in does; carried in its dynamic property "actionType".
enum ActionType {
    TextChatAction = 0,
    AudioCallAction = 1,
    VideoCallAction = 2,
    SendEmailAction = 3,
    SendFileAction = 4,
    OtherAction = 100,
};
Q_ENUM_NS(ActionType)

/*!
    The actions of every plug-in of the namespace "amicor/actions" for the person or
    contact \a uri, grouped by plug-in in the order the plug-ins are found. The actions
    belong to \a parent and stay usable after the call.
*/
AMICORCORE_EXPORT QList<QAction *> actionsForPerson(const QString &uri, QObject *parent);

} // namespace Amicor
