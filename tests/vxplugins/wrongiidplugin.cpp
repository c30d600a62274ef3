// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/QObject>
#include <QtCore/QtPlugin>

// A Qt plug-in with a foreign interface ID, which discovery has to turn down.
class WrongIidPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.SomethingElse")
};

#include "wrongiidplugin.moc"
