// SPDX-License-Identifier: LGPL-2.1-or-later
// A test action plug-in: one action per call, named after the plug-in and the person.

#include <abstractpersonaction.h>
#include <personactions.h>
#include <persondata.h>
#include <vxpluginfactory.h>

#include <QtGui/QAction>

class SecondActions : public Amicor::AbstractPersonAction
{
    Q_OBJECT
public:
    explicit SecondActions(QObject *parent)
        : Amicor::AbstractPersonAction(parent)
    {
    }

    QList<QAction *> makeActions(const Amicor::PersonData &person, QObject *parent) override
    {
        auto *action = new QAction(QStringLiteral("second ") + person.name(), parent);
        action->setProperty("actionType", QVariant::fromValue(Amicor::OtherAction));
        // Calls back into the plug-in object, which must outlive the call that made the action.
        connect(action, &QAction::triggered, this, [this] { ++triggered; });
        return {action};
    }

    int triggered = 0;
};

VX_DECLARE_PLUGIN(SecondActions_factory, "secondactions.json", registerPlugin<SecondActions, Amicor::AbstractPersonAction>();)

#include "secondactions.moc"
