// SPDX-License-Identifier: LGPL-2.1-or-later
// A Qt plug-in of another interface, misplaced among the data sources.

#include <QtCore/QObject>
#include <QtCore/QtPlugin>

class OtherInterfacePlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.example.SomethingElse")
};

#include "otherinterface.moc"
