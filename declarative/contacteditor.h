// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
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
    //! The name as it is shown (FN).
    Q_PROPERTY(QString formattedName READ formattedName WRITE setFormattedName NOTIFY fieldsChanged)
    //! The given name (N).
    Q_PROPERTY(QString givenName READ givenName WRITE setGivenName NOTIFY fieldsChanged)
    //! The family name (N).
    Q_PROPERTY(QString familyName READ familyName WRITE setFamilyName NOTIFY fieldsChanged)
    //! Every e-mail address; empty texts are dropped when saved.
    Q_PROPERTY(QStringList emails READ emails WRITE setEmails NOTIFY fieldsChanged)
    //! Every phone number; empty texts are dropped when saved.
    Q_PROPERTY(QStringList phoneNumbers READ phoneNumbers WRITE setPhoneNumbers NOTIFY fieldsChanged)
    //! The types of each e-mail address, a list of strings per entry of emails ("home", "pref").
    Q_PROPERTY(QVariantList emailTypes READ emailTypes WRITE setEmailTypes NOTIFY fieldsChanged)
    //! The types of each phone number, a list of strings per entry of phoneNumbers ("cell", "voice").
    Q_PROPERTY(QVariantList phoneNumberTypes READ phoneNumberTypes WRITE setPhoneNumberTypes NOTIFY fieldsChanged)
    //! The first postal address, in its parts.
    //! The street of the first postal address.
    Q_PROPERTY(QString street READ street WRITE setStreet NOTIFY fieldsChanged)
    //! The postal code of the first postal address.
    Q_PROPERTY(QString postalCode READ postalCode WRITE setPostalCode NOTIFY fieldsChanged)
    //! The city of the first postal address.
    Q_PROPERTY(QString locality READ locality WRITE setLocality NOTIFY fieldsChanged)
    //! The region of the first postal address.
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY fieldsChanged)
    //! The country of the first postal address.
    Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY fieldsChanged)
    //! The organisation (ORG).
    Q_PROPERTY(QString organization READ organization WRITE setOrganization NOTIFY fieldsChanged)
    //! The job title (TITLE).
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    //! The note (NOTE).
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY fieldsChanged)
    //! A local JPEG or PNG file to hold as the photo at the next save(); empty keeps the photo.
    Q_PROPERTY(QUrl photoFile READ photoFile WRITE setPhotoFile NOTIFY fieldsChanged)
    //! Why the last save() or remove() failed, translated.
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)

public:
    //! An editor of a new contact; the engine passes no parent.
    explicit ContactEditor(QObject *parent = nullptr);
    ~ContactEditor() override;

    //! The contact edited; empty for a new one.
    QString contactUri() const;
    //! Edits \a uri from now on (its fields read anew); "" starts a new contact.
    void setContactUri(const QString &uri);
    //! Whether save() can write the contact.
    bool isEditable() const;

    //! The name as it is shown (FN).
    QString formattedName() const;
    //! Sets the field to \a value; saved by save().
    void setFormattedName(const QString &value);
    //! The given name (N).
    QString givenName() const;
    //! Sets the field to \a value; saved by save().
    void setGivenName(const QString &value);
    //! The family name (N).
    QString familyName() const;
    //! Sets the field to \a value; saved by save().
    void setFamilyName(const QString &value);
    //! Every e-mail address.
    QStringList emails() const;
    //! Sets every e-mail address to \a value.
    void setEmails(const QStringList &value);
    //! Every phone number.
    QStringList phoneNumbers() const;
    //! Sets every phone number to \a value.
    void setPhoneNumbers(const QStringList &value);
    //! The types of each e-mail address, in the order of emails().
    QVariantList emailTypes() const;
    //! Sets the types of each e-mail address; an entry missing keeps the types of the address at its place.
    void setEmailTypes(const QVariantList &value);
    //! The types of each phone number, in the order of phoneNumbers().
    QVariantList phoneNumberTypes() const;
    //! Sets the types of each phone number; an entry missing keeps the types of the number at its place.
    void setPhoneNumberTypes(const QVariantList &value);
    //! The street of the first postal address.
    QString street() const;
    //! Sets the field to \a value; saved by save().
    void setStreet(const QString &value);
    //! The postal code of the first postal address.
    QString postalCode() const;
    //! Sets the field to \a value; saved by save().
    void setPostalCode(const QString &value);
    //! The city of the first postal address.
    QString locality() const;
    //! Sets the field to \a value; saved by save().
    void setLocality(const QString &value);
    //! The region of the first postal address.
    QString region() const;
    //! Sets the field to \a value; saved by save().
    void setRegion(const QString &value);
    //! The country of the first postal address.
    QString country() const;
    //! Sets the field to \a value; saved by save().
    void setCountry(const QString &value);
    //! The organisation (ORG).
    QString organization() const;
    //! Sets the field to \a value; saved by save().
    void setOrganization(const QString &value);
    //! The job title (TITLE).
    QString title() const;
    //! Sets the field to \a value; saved by save().
    void setTitle(const QString &value);
    //! The note (NOTE).
    QString note() const;
    //! Sets the field to \a value; saved by save().
    void setNote(const QString &value);
    //! The photo file to hold at the next save(); empty keeps the photo.
    QUrl photoFile() const;
    //! Holds the photo of the local file \a value at the next save().
    void setPhotoFile(const QUrl &value);
    //! Why the last save() or remove() failed.
    QString errorString() const;

    //! Writes the changed fields (a new contact: the whole card); false, with errorString, when no source took it.
    [[nodiscard]] Q_INVOKABLE bool save();
    //! Deletes the contact from its source; false, with errorString, when it did not.
    [[nodiscard]] Q_INVOKABLE bool remove();
    //! Reads the fields of the contact again, dropping unsaved changes.
    Q_INVOKABLE void revert();

    //! The kind among \a types that an editor offers: "home", "work", "cell", or "" for other.
    Q_INVOKABLE static QString kindOf(const QStringList &types);
    /*!
        \a types with the kind set to \a kind ("home", "work", "cell" or "" for other) and
        "pref" as \a preferred says; the types an editor doesn't offer ("voice", "internet")
        are kept. Unchanged kind and preference give \a types exactly as they were.
    */
    Q_INVOKABLE static QStringList typesWithKind(const QStringList &types, const QString &kind, bool preferred);

Q_SIGNALS:
    //! contactUri changed, and with it every field.
    void contactUriChanged();
    //! A field changed, by a setter or by reading the contact anew.
    void fieldsChanged();
    //! A save() or remove() failed; see errorString.
    void errorStringChanged();

private:
    Q_DISABLE_COPY(ContactEditor)
    QScopedPointer<ContactEditorPrivate> d_ptr;
    Q_DECLARE_PRIVATE(ContactEditor)
};
