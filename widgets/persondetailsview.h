// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorwidgets_export.h"

#include <QtCore/QScopedPointer>
#include <QtWidgets/QWidget>

namespace Amicor
{
class PersonData;
class PersonDetailsViewPrivate;

/*!
    Shows one person: the photo (or the initials tile of PersonAvatar), presence icon and
    name at the top; buttons for the person's actions (e-mail, call), which say in the view
    when no application takes them; one row per field that a field-widget factory can show
    for the person (built in: e-mail addresses, phone numbers with their type, postal
    addresses, organisation, title, birthday and note of every card of the person; more
    come from the plug-ins in the namespace "amicor/widgets", see
    AbstractFieldWidgetFactory); and the contacts the person is made of, with their source
    and file, to edit (ContactEditorDialog), to separate from the person or to mark as
    somebody else (ApartStore).

    The rows are rebuilt whenever the person reports dataChanged(). When the person's
    contacts are merged with others or split off, the view follows: it shows the person
    the contacts belong to now (with a PersonData of its own). The view's windowTitle is
    the shown person's name and changes with it (windowTitleChanged()), so a window that
    holds the view can follow renames and merges. The view does not own the person it is
    given. GUI thread only.

    \code
    auto *view = new Amicor::PersonDetailsView(window);
    view->setPerson(new Amicor::PersonData(personUri, view));
    \endcode
*/
class AMICORWIDGETS_EXPORT PersonDetailsView : public QWidget
{
    Q_OBJECT
public:
    //! An empty view ("Avatar" and no rows) that has made its field-widget factories; may run plug-in discovery.
    explicit PersonDetailsView(QWidget *parent = nullptr);
    ~PersonDetailsView() override;

public Q_SLOTS:
    //! Shows \a person from now on, and follows its changes instead of the previous person's; null shows the empty view.
    void setPerson(Amicor::PersonData *person);

private Q_SLOTS:
    void reload();

private:
    Q_DECLARE_PRIVATE(PersonDetailsView)
    Q_DISABLE_COPY(PersonDetailsView)
    QScopedPointer<PersonDetailsViewPrivate> d_ptr;
};
} // namespace Amicor
