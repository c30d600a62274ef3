// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorwidgets_export.h"

#include <QtCore/QScopedPointer>
#include <QtWidgets/QDialog>

namespace Amicor
{
class ContactCard;
class ContactEditorDialogPrivate;

/*!
    Edits one contact's card, or makes a new one: name, e-mail addresses, phone numbers,
    postal address, organisation, title, note and photo (from an image file).

    A new contact is saved with PersonPluginManager::addContact() (the vCard folder puts it
    in its "own/" folder); an edited one is written back through its source, as an
    AbstractEditableContact's "vcard" property. Only the fields that changed are written
    anew: every other line of the card (properties the editor doesn't show, X- properties,
    parameters) stays byte for byte. A save that fails keeps the dialog open and says so in
    it. GUI thread only.

    \code
    auto *editor = new Amicor::ContactEditorDialog(window);
    editor->setContact(contactUri); // or nothing, for a new contact
    editor->show();
    \endcode
*/
class AMICORWIDGETS_EXPORT ContactEditorDialog : public QDialog
{
    Q_OBJECT
public:
    //! An editor for a new contact, until setContact().
    explicit ContactEditorDialog(QWidget *parent = nullptr);
    ~ContactEditorDialog() override;

    /*!
        Edits the contact \a contactUri; false, with the editor left as it was, when no
        source knows the contact or it can't be written.
    */
    [[nodiscard]] bool setContact(const QString &contactUri);
    //! The contact edited; empty for a new contact.
    QString contactUri() const;

    //! The card as the fields make it now.
    ContactCard card() const;

    //! Saves the card; true when the source took it. The dialog's OK does this and closes on success.
    [[nodiscard]] bool save();
    //! Why the last save() failed, for users; empty after a success.
    QString errorString() const;

    //! Takes the photo from the image file \a path; false for a file that is no image.
    [[nodiscard]] bool setPhotoFile(const QString &path);

public Q_SLOTS:
    //! Saves, and closes the dialog when that worked.
    void accept() override;

private:
    Q_DECLARE_PRIVATE(ContactEditorDialog)
    Q_DISABLE_COPY(ContactEditorDialog)
    QScopedPointer<ContactEditorDialogPrivate> d_ptr;
};
} // namespace Amicor
