// SPDX-License-Identifier: LGPL-2.1-or-later
// A test action plug-in whose library cannot be loaded: it needs a data symbol that
// nobody defines, so the dynamic loader refuses it.

#include <abstractpersonaction.h>
#include <vxpluginfactory.h>

#include <QtGui/QAction>

extern int amicorTestSymbolThatDoesNotExist;

class UnloadableActions : public Amicor::AbstractPersonAction
{
    Q_OBJECT
public:
    explicit UnloadableActions(QObject *parent)
        : Amicor::AbstractPersonAction(parent)
    {
    }

    QList<QAction *> makeActions(const Amicor::PersonData &, QObject *parent) override
    {
        return {new QAction(QString::number(amicorTestSymbolThatDoesNotExist), parent)};
    }
};

VX_DECLARE_PLUGIN(UnloadableActions_factory, "unloadableactions.json", registerPlugin<UnloadableActions, Amicor::AbstractPersonAction>();)

#include "unloadableactions.moc"
