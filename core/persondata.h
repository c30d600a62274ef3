// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtGui/QPixmap>

namespace Amicor
{
class PersonDataPrivate;

/*!
    Follows one person, named by a person URI ("amicor://" and a number) or by a contact
    URI, and offers the person's merged values with one change signal.

    The contacts are looked up once, at construction, through the merge store; each is
    followed through its data source's shared contact monitor. Later merges or unmerges
    are not followed: make a new object to see a new grouping. GUI thread only.

    Missing values are empty strings, lists and URLs; an id that names nobody gives an
    invalid object (isValid() false).
*/
class AMICORCORE_EXPORT PersonData : public QObject
{
    Q_OBJECT
    //! The display name (see name()).
    Q_PROPERTY(QString name READ name NOTIFY dataChanged)
    //! The picture or the dummy avatar (see photo()).
    Q_PROPERTY(QPixmap photo READ photo NOTIFY dataChanged)
    //! The presence icon name (see presenceIconName()).
    Q_PROPERTY(QString presenceIconName READ presenceIconName NOTIFY dataChanged)
    // Follows the merged contact, which changes when a contact arrives or leaves.
    //! Whether setContactCustomProperty() can write (see isEditable()).
    Q_PROPERTY(bool isEditable READ isEditable NOTIFY dataChanged)
public:
    //! Follows \a id, a person URI or a contact URI; may run plug-in discovery. An empty or unknown id gives an invalid object.
    explicit PersonData(const QString &id, QObject *parent = nullptr);
    ~PersonData() override;

    //! The person URI; the contact URI for a loose contact; empty if nothing was found.
    QString personUri() const;
    //! The person's contacts, in member order.
    QStringList contactUris() const;
    //! True when personUri() is not empty.
    bool isValid() const;

    //! The "name" property; empty when no contact has one.
    QString name() const;
    //! The "email" property (the preferred address); empty when no contact has one.
    QString email() const;
    //! The "presence" property; empty when no contact has one.
    QString presence() const;
    //! The "picture" property as a URL; empty when it is none.
    QUrl pictureUrl() const;
    //! The groups of all contacts, each once.
    QStringList groups() const;
    //! The e-mail addresses of all contacts, each once.
    QStringList allEmails() const;
    //! The icon-theme name of the "telepathy-presence" property.
    QString presenceIconName() const;
    //! The person's picture, or the dummy avatar.
    QPixmap photo() const;
    //! True when the person is a single contact whose source can write it.
    bool isEditable() const;

    //! The merged contact's value for \a key; an invalid QVariant when no contact has it.
    Q_INVOKABLE QVariant contactCustomProperty(const QString &key) const;
    //! Writes \a key to an editable contact; the change comes back as dataChanged(). False for a merged person or a read-only contact.
    [[nodiscard]] Q_INVOKABLE bool setContactCustomProperty(const QString &key, const QVariant &value);

Q_SIGNALS:
    //! A contact of the person changed, arrived or went away.
    void dataChanged();

private Q_SLOTS:
    void onContactChanged();

private:
    Q_DISABLE_COPY(PersonData)
    QScopedPointer<PersonDataPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonData)
};

} // namespace Amicor
