// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <persondata.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

/*!
    PersonData in QML: follows the person or contact named by personUri and offers an
    "image://amicor-avatar/" URL for its picture.

    \qml
    PersonData {
        id: person
        personUri: "amicor://3"
    }
    Image { source: person.photoImageProviderUri }
    Label { text: person.person ? person.person.name : "" }
    \endqml
*/
class DeclarativePersonData : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PersonData)
    Q_PROPERTY(QString personUri READ personUri WRITE setPersonUri NOTIFY personChanged)
    Q_PROPERTY(Amicor::PersonData *person READ person NOTIFY personChanged)
    Q_PROPERTY(QString photoImageProviderUri READ photoImageProviderUri NOTIFY photoImageProviderUriChanged)
public:
    explicit DeclarativePersonData(QObject *parent = nullptr);
    ~DeclarativePersonData() override;

    QString personUri() const;
    //! Follows \a uri from now on with a new core person object; "" follows nobody.
    void setPersonUri(const QString &uri);

    //! The core person object for personUri, owned by this element; null while personUri is empty.
    Amicor::PersonData *person() const;

    //! A new avatar URL on every call, so that an image bound to it always reloads.
    QString photoImageProviderUri() const;

Q_SIGNALS:
    void personChanged();
    //! Emitted with personChanged and whenever a contact of the person changes.
    void photoImageProviderUriChanged();

private:
    Q_DISABLE_COPY(DeclarativePersonData)
    QString m_personUri;
    Amicor::PersonData *m_person = nullptr;
};
