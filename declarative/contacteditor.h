// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

class ContactEditorPrivate;

/*!
    QML type `ContactEditor`: the editable fields of one contact's card, written back
    through its data source, or a new card for the source that takes new contacts.

    \code{.qml}
    ContactEditor {
        id: editor
        contactUri: "vcard:/home/ada/.local/share/amicorvcard/ada.vcf"   // "" for a new contact
    }
    TextField { text: editor.formattedName; onTextEdited: editor.formattedName = text }
    Button { onClicked: if (!editor.save()) console.warn(editor.errorString) }
    \endcode

    Setting contactUri reads the card; save() writes only the fields that were changed,
    and every property of the card that the editor does not show stays as it was. The
    change reaches every view through the source's monitor. A photo is taken from a
    local image file (photoFile). remove() deletes the contact from its source.

    Lives on the QML engine's (GUI) thread.

    \ingroup qmltypes
*/
class ContactEditor : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ContactEditor)
    //! The contact edited; "" for a new one.
    Q_PROPERTY(QString contactUri READ contactUri WRITE setContactUri NOTIFY contactUriChanged)
    //! True when the contact can be written (a new contact, or one its source can edit).
    Q_PROPERTY(bool editable READ isEditable NOTIFY contactUriChanged)
    Q_PROPERTY(QString formattedName READ formattedName WRITE setFormattedName NOTIFY fieldsChanged)
    Q_PROPERTY(QString givenName READ givenName WRITE setGivenName NOTIFY fieldsChanged)
    Q_PROPERTY(QString familyName READ familyName WRITE setFamilyName NOTIFY fieldsChanged)
    //! Every e-mail address; empty texts are dropped when saved.
    Q_PROPERTY(QStringList emails READ emails WRITE setEmails NOTIFY fieldsChanged)
    //! Every phone number; empty texts are dropped when saved.
    Q_PROPERTY(QStringList phoneNumbers READ phoneNumbers WRITE setPhoneNumbers NOTIFY fieldsChanged)
    //! The first postal address, in its parts.
    Q_PROPERTY(QString street READ street WRITE setStreet NOTIFY fieldsChanged)
    Q_PROPERTY(QString postalCode READ postalCode WRITE setPostalCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString locality READ locality WRITE setLocality NOTIFY fieldsChanged)
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY fieldsChanged)
    Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY fieldsChanged)
    Q_PROPERTY(QString organization READ organization WRITE setOrganization NOTIFY fieldsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY fieldsChanged)
    //! A local JPEG or PNG file to hold as the photo at the next save(); empty keeps the photo.
    Q_PROPERTY(QUrl photoFile READ photoFile WRITE setPhotoFile NOTIFY fieldsChanged)
    //! Why the last save() or remove() failed, translated.
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)

public:
    explicit ContactEditor(QObject *parent = nullptr);
    ~ContactEditor() override;

    QString contactUri() const;
    void setContactUri(const QString &uri);
    bool isEditable() const;

    QString formattedName() const;
    void setFormattedName(const QString &value);
    QString givenName() const;
    void setGivenName(const QString &value);
    QString familyName() const;
    void setFamilyName(const QString &value);
    QStringList emails() const;
    void setEmails(const QStringList &value);
    QStringList phoneNumbers() const;
    void setPhoneNumbers(const QStringList &value);
    QString street() const;
    void setStreet(const QString &value);
    QString postalCode() const;
    void setPostalCode(const QString &value);
    QString locality() const;
    void setLocality(const QString &value);
    QString region() const;
    void setRegion(const QString &value);
    QString country() const;
    void setCountry(const QString &value);
    QString organization() const;
    void setOrganization(const QString &value);
    QString title() const;
    void setTitle(const QString &value);
    QString note() const;
    void setNote(const QString &value);
    QUrl photoFile() const;
    void setPhotoFile(const QUrl &value);
    QString errorString() const;

    //! Writes the changed fields (a new contact: the whole card); false, with errorString, when no source took it.
    [[nodiscard]] Q_INVOKABLE bool save();
    //! Deletes the contact from its source; false, with errorString, when it did not.
    [[nodiscard]] Q_INVOKABLE bool remove();
    //! Reads the fields of the contact again, dropping unsaved changes.
    Q_INVOKABLE void revert();

Q_SIGNALS:
    void contactUriChanged();
    void fieldsChanged();
    void errorStringChanged();

private:
    Q_DISABLE_COPY(ContactEditor)
    QScopedPointer<ContactEditorPrivate> d_ptr;
    Q_DECLARE_PRIVATE(ContactEditor)
};
