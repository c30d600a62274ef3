// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

/*!
    QML singleton `PersonPluginManager`: adds and deletes contacts through the data
    sources that can edit, as Amicor::PersonPluginManager::addContact() and
    Amicor::PersonPluginManager::deleteContact() do. A new or removed contact shows up
    later, through the source's monitor, in every PersonsModel.

    \code{.qml}
    PersonPluginManager.addContact({ "vcard": "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada\r\nEND:VCARD\r\n" })
    \endcode

    The engine makes one on first use and owns it; it lives on the engine's (GUI) thread.

    \ingroup qmltypes
*/
class DeclarativePersonPluginManager : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PersonPluginManager)
    QML_SINGLETON
public:
    //! The singleton; the engine passes no parent.
    explicit DeclarativePersonPluginManager(QObject *parent = nullptr);

    //! Offers a new contact with \a properties (such as "vcard") to every source that can edit; true if one made it, false if none did.
    [[nodiscard]] Q_SCRIPTABLE bool addContact(const QVariantMap &properties);
    //! Asks every source that can edit to delete the contact \a uri; true if one did, false if none did.
    [[nodiscard]] Q_SCRIPTABLE bool deleteContact(const QString &uri);
};
