// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

/*!
    The singleton PersonPluginManager in QML: adds and deletes contacts through the
    data sources that can edit. A new or removed contact shows up later, through the
    source's monitor, in every PersonsModel.

    \qml
    PersonPluginManager.addContact({ "vcard": "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada\r\nEND:VCARD\r\n" })
    \endqml
*/
class DeclarativePersonPluginManager : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PersonPluginManager)
    QML_SINGLETON
public:
    explicit DeclarativePersonPluginManager(QObject *parent = nullptr);

    //! Offers a new contact to every source that can edit; true if one made it.
    Q_SCRIPTABLE bool addContact(const QVariantMap &properties);
    //! Asks every source that can edit to delete \a uri; true if one did.
    Q_SCRIPTABLE bool deleteContact(const QString &uri);
};
