// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <personactions.h>

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

/*!
    The kinds of person actions, as QML sees them: ActionType.SendEmailAction and so on,
    compared with the "actionType" role of PersonActions. The values are the core's.
*/
namespace ActionType
{
Q_NAMESPACE
QML_ELEMENT

enum ActionType {
    TextChatAction = Amicor::TextChatAction,
    AudioCallAction = Amicor::AudioCallAction,
    VideoCallAction = Amicor::VideoCallAction,
    SendEmailAction = Amicor::SendEmailAction,
    SendFileAction = Amicor::SendFileAction,
    OtherAction = Amicor::OtherAction,
};
Q_ENUM_NS(ActionType)
}
