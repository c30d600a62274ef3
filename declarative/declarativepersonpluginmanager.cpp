// SPDX-License-Identifier: LGPL-2.1-or-later
#include "declarativepersonpluginmanager.h"

#include <personpluginmanager.h>

// Passes both QML calls straight on to the static functions of Amicor::PersonPluginManager and
// returns their results unchanged, without any state of its own.
DeclarativePersonPluginManager::DeclarativePersonPluginManager(QObject *parent)
    : QObject(parent)
{
}

bool DeclarativePersonPluginManager::addContact(const QVariantMap &properties)
{
    return Amicor::PersonPluginManager::addContact(properties);
}

bool DeclarativePersonPluginManager::deleteContact(const QString &uri)
{
    return Amicor::PersonPluginManager::deleteContact(uri);
}
