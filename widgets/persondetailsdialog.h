// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorwidgets_export.h"

#include <QtCore/QScopedPointer>
#include <QtWidgets/QDialog>

namespace Amicor
{
class PersonData;
class PersonDetailsDialogPrivate;

/*!
    A dialog that shows one person in a PersonDetailsView, with an OK button. The window
    title is the shown person's name, and follows it: a rename, or a merge or split that
    makes the view show another person, changes the title too. The dialog does not own the
    person. GUI thread only.

    \code
    Amicor::PersonData person(personUri);
    Amicor::PersonDetailsDialog dialog(window);
    dialog.setPerson(&person);
    dialog.exec();
    \endcode
*/
class AMICORWIDGETS_EXPORT PersonDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    //! A dialog with an empty PersonDetailsView and an OK button that accepts it.
    explicit PersonDetailsDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~PersonDetailsDialog() override;

    //! Shows \a person, with its name as the window title; null empties view and title.
    void setPerson(PersonData *person);

private:
    Q_DECLARE_PRIVATE(PersonDetailsDialog)
    Q_DISABLE_COPY(PersonDetailsDialog)
    QScopedPointer<PersonDetailsDialogPrivate> d_ptr;
};
} // namespace Amicor
