// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <persondata.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

/*!
    QML type `PersonData`: follows the person or contact named by personUri and offers
    an "image://amicor-avatar/" URL for its picture. The values of the person are those of
    the core object in `person` (Amicor::PersonData): `name`, `photo`, `presenceIconName`,
    `isEditable` and `contactCustomProperty(key)`.

    \code{.qml}
    PersonData {
        id: person
        personUri: "amicor://3"
    }
    Image { source: person.photoImageProviderUri }
    Label { text: person.person ? person.person.name : "" }
    \endcode

    A URI that names nobody still gets a person object, an invalid one with empty values.
    Lives on the QML engine's (GUI) thread; the engine owns the elements it makes.

    \ingroup qmltypes
*/
class DeclarativePersonData : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PersonData)
    //! The person URI ("amicor://" and a number) or contact URI followed; "" at first (see setPersonUri()).
    Q_PROPERTY(QString personUri READ personUri WRITE setPersonUri NOTIFY personChanged)
    //! The core person object (see person()).
    Q_PROPERTY(Amicor::PersonData *person READ person NOTIFY personChanged)
    //! An avatar URL for an Image source (see photoImageProviderUri()).
    Q_PROPERTY(QString photoImageProviderUri READ photoImageProviderUri NOTIFY photoImageProviderUriChanged)
public:
    //! An element that follows nobody; the engine passes no parent.
    explicit DeclarativePersonData(QObject *parent = nullptr);
    ~DeclarativePersonData() override;

    //! The URI last set; empty at first.
    QString personUri() const;
    //! Follows \a uri from now on with a new core person object; "" follows nobody. The URI followed already changes nothing.
    void setPersonUri(const QString &uri);

    //! The core person object for personUri, owned by this element; null while personUri is empty.
    Amicor::PersonData *person() const;

    //! A new avatar URL on every call, so that an image bound to it always reloads; made also for an empty or unknown URI.
    QString photoImageProviderUri() const;

Q_SIGNALS:
    //! personUri changed, and with it person.
    void personChanged();
    //! Emitted with personChanged() and whenever a contact of the person changes.
    void photoImageProviderUriChanged();

private:
    Q_DISABLE_COPY(DeclarativePersonData)
    QString m_personUri;
    Amicor::PersonData *m_person = nullptr;
};
