// SPDX-License-Identifier: LGPL-2.1-or-later
#include "jsondatasource.h"
#include "jsoncontactsmonitor.h"

#include <Amicor/vxpluginfactory.h>

#include <QtCore/QStandardPaths>

JsonDataSource::JsonDataSource(QObject *parent)
    : Amicor::BasePersonsDataSource(parent)
{
}

JsonDataSource::~JsonDataSource() = default;

QString JsonDataSource::sourceIdentifier() const
{
    return QStringLiteral("json");
}

QString JsonDataSource::fileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/amicorjson/contacts.json");
}

Amicor::AllContactsMonitor *JsonDataSource::createGlobalMonitor()
{
    // Called when nobody holds the source's monitor any more and somebody asks again:
    // each monitor reads the file anew. The caller owns it.
    return new JsonContactsMonitor(fileName());
}

// The plug-in file's factory: the libraries ask it for an Amicor::BasePersonsDataSource.
// jsonsource.json is the metadata that discovery reads without loading the code.
VX_DECLARE_PLUGIN(JsonDataSource_factory, "jsonsource.json",
                            registerPlugin<JsonDataSource, Amicor::BasePersonsDataSource>();)

#include "jsondatasource.moc"
