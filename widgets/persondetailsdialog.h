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
    title is the person's name when setPerson() is called; later changes of the person
    update the view but not the title. The dialog does not own the person.
*/
class AMICORWIDGETS_EXPORT PersonDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PersonDetailsDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~PersonDetailsDialog() override;

    void setPerson(PersonData *person);

private:
    Q_DECLARE_PRIVATE(PersonDetailsDialog)
    Q_DISABLE_COPY(PersonDetailsDialog)
    QScopedPointer<PersonDetailsDialogPrivate> d_ptr;
};
} // namespace Amicor
