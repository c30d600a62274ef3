// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondetailsdialog.h"

#include "persondata.h"
#include "persondetailsview.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QVBoxLayout>

namespace Amicor
{
// Wraps a details view and an OK button in a dialog. The title arrives by two ways: setPerson()
// sets it at once, and the view's windowTitleChanged signal passes on later changes.
class PersonDetailsDialogPrivate
{
public:
    PersonDetailsView *detailsView = nullptr;
};

PersonDetailsDialog::PersonDetailsDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , d_ptr(new PersonDetailsDialogPrivate)
{
    Q_D(PersonDetailsDialog);
    auto *layout = new QVBoxLayout(this);
    d->detailsView = new PersonDetailsView(this);
    layout->addWidget(d->detailsView);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The view knows when the shown person is renamed, merged or split; the title follows it.
    connect(d->detailsView, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
}

// Defined here, where PersonDetailsDialogPrivate is complete, because QScopedPointer has to delete
// it.
PersonDetailsDialog::~PersonDetailsDialog() = default;

void PersonDetailsDialog::setPerson(PersonData *person)
{
    Q_D(PersonDetailsDialog);
    // The person goes to the view as it is; the dialog keeps no pointer of its own.
    d->detailsView->setPerson(person);
    setWindowTitle(person ? person->name() : QString());
}
} // namespace Amicor
