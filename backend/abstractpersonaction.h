// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorbackend_export.h"

#include <QtCore/QList>
#include <QtCore/QObject>

QT_BEGIN_NAMESPACE
class QAction;
QT_END_NAMESPACE

namespace Amicor
{
class PersonData;

/*!
    An action plug-in (namespace "amicor/actions"): makes the actions a user interface
    can offer for a person, such as a chat, a call or an e-mail. Each action carries the
    dynamic property "actionType" holding an Amicor::ActionType. Runs on the GUI thread.
*/
class AMICORBACKEND_EXPORT AbstractPersonAction : public QObject
{
    Q_OBJECT
public:
    //! Made by the plug-in's factory, with no parent when Amicor::actionsForPerson() asks.
    explicit AbstractPersonAction(QObject *parent = nullptr);
    ~AbstractPersonAction() override;

    //! The actions for \a person, parented to \a parent; empty when there is none to offer. \a person lives only during the call.
    virtual QList<QAction *> makeActions(const PersonData &person, QObject *parent) = 0;
};

} // namespace Amicor
