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
    TextChatAction = 0,  //!< start a text chat
    AudioCallAction = 1, //!< start a voice call
    VideoCallAction = 2, //!< start a video call
    SendEmailAction = 3, //!< write an e-mail
    SendFileAction = 4,  //!< send a file
    OtherAction = 100,   //!< anything else
};
Q_ENUM_NS(ActionType)

/*!
    The actions of every plug-in of the namespace "amicor/actions" for the person or
    contact \a uri, grouped by plug-in in the order the plug-ins are found. The actions
    belong to \a parent and stay usable after the call. Empty when no plug-in offers
    any; a plug-in that cannot be loaded is skipped with one warning. GUI thread only.
*/
AMICORCORE_EXPORT QList<QAction *> actionsForPerson(const QString &uri, QObject *parent);

} // namespace Amicor
