// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QScopedPointer>
#include <QtQml/qqmlregistration.h>

class PersonContactsModelPrivate;

/*!
    QML type `PersonContacts`: the contacts one person is made of, one row each, with
    every field of their cards, for a page that shows the person whole.

    \code{.qml}
    PersonContacts { id: contacts; personUri: "amicor://3" }
    Repeater {
        model: contacts
        delegate: Label {
            required property string name
            required property string file
            text: name + " (" + file + ")"
            textFormat: Text.PlainText
        }
    }
    \endcode

    The model follows the person: a contact that changes updates its row; when another
    contact is merged into the person, or the person's contacts are merged into a new
    person, personUri moves to the person they now make up; a contact taken out of the
    person leaves the rows, and a person that no longer exists is followed through the
    contacts it had left. A contact that its source no longer has shows no row.

    Lives on the QML engine's (GUI) thread.

    \ingroup qmltypes
*/
class PersonContactsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PersonContacts)
    //! The person or contact followed; moves along with merges (see the class description).
    Q_PROPERTY(QString personUri READ personUri WRITE setPersonUri NOTIFY personUriChanged)
    //! The number of rows.
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    //! The person's name (that of its contacts merged).
    Q_PROPERTY(QString name READ name NOTIFY contactsChanged)
    //! The first e-mail address of the contacts, for a line that tells two persons apart.
    Q_PROPERTY(QString email READ email NOTIFY contactsChanged)
    //! The first phone number of the contacts, likewise.
    Q_PROPERTY(QString phoneNumber READ phoneNumber NOTIFY contactsChanged)

public:
    /*!
        The roles of a row, named in roleNames() as given. Lists of values ("emails",
        "phoneNumbers", "addresses") hold objects with "text" and "types" (lower-case
        vCard types such as "home", "work", "cell").
    */
    enum Role {
        ContactUriRole = Qt::UserRole + 1, //!< "contactUri": the contact's URI
        NameRole,                          //!< "name": the formatted name
        EmailsRole,                        //!< "emails": every e-mail address
        PhoneNumbersRole,                  //!< "phoneNumbers": every number
        AddressesRole,                     //!< "addresses": every postal address, on one line each
        OrganizationRole,                  //!< "organization"
        TitleRole,                         //!< "title": the job title
        BirthdayRole,                      //!< "birthday": formatted for the locale; empty when none
        NoteRole,                          //!< "note"
        SourceRole,                        //!< "source": the identifier of the contact's data source, such as "vcard"
        FileRole,                          //!< "file": the card's file for a contact of a vCard folder, else empty
        EditableRole,                      //!< "editable": whether the source can write the contact
    };
    Q_ENUM(Role)

    //! An empty model; the engine passes no parent.
    explicit PersonContactsModel(QObject *parent = nullptr);
    ~PersonContactsModel() override;

    //! The person or contact followed; empty at first.
    QString personUri() const;
    //! Follows \a uri from now on; "" follows nobody.
    void setPersonUri(const QString &uri);
    //! The person's name; empty while nobody is followed.
    QString name() const;
    //! The first e-mail address of the contacts; empty when none has one.
    QString email() const;
    //! The first phone number of the contacts; empty when none has one.
    QString phoneNumber() const;

    //! The number of contacts under the root; 0 under a row.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    //! The value of \a role (see Role; "display" gives the name) for a contact; invalid for bad indexes.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    //! The names of Role, and "display".
    QHash<int, QByteArray> roleNames() const override;

    //! The contact URI of \a row; empty for no such row.
    Q_INVOKABLE QString contactUri(int row) const;
    //! Takes the contact of \a row out of the person; false (see errorString) when nothing was stored.
    [[nodiscard]] Q_INVOKABLE bool unmerge(int row);
    //! Marks the contacts of \a row and \a otherRow "not the same person"; false when not stored.
    [[nodiscard]] Q_INVOKABLE bool markApart(int row, int otherRow);
    //! Why the last unmerge() or markApart() failed, translated.
    Q_INVOKABLE QString errorString() const;

Q_SIGNALS:
    //! personUri changed: set, or moved along with a merge.
    void personUriChanged();
    //! The number of rows changed.
    void countChanged();
    //! Rows came, went or changed.
    void contactsChanged();

private:
    Q_DISABLE_COPY(PersonContactsModel)
    QScopedPointer<PersonContactsModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonContactsModel)
};
