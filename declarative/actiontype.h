// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <personactions.h>

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

/*!
    QML type `ActionType`: the kinds of person actions. QML names them
    ActionType.SendEmailAction and so on, and compares them with the "actionType" role of
    `PersonActions` (Amicor::PersonActionsModel). The values are those of
    Amicor::ActionType. Not creatable: it only holds the enumeration.

    \ingroup qmltypes
*/
namespace ActionType
{
Q_NAMESPACE
QML_ELEMENT

//! What an action does; also a meta type by the name "ActionType::ActionType".
enum ActionType {
    TextChatAction = Amicor::TextChatAction,   //!< 0: start a text chat
    AudioCallAction = Amicor::AudioCallAction, //!< 1: start a voice call
    VideoCallAction = Amicor::VideoCallAction, //!< 2: start a video call
    SendEmailAction = Amicor::SendEmailAction, //!< 3: write an e-mail
    SendFileAction = Amicor::SendFileAction,   //!< 4: send a file
    OtherAction = Amicor::OtherAction,         //!< 100: anything else
};
Q_ENUM_NS(ActionType)
}
