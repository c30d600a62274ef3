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
    Shows one person: avatar, presence icon and name at the top, and below them one
    row per field that a field-widget factory can show for the person. Two kinds of
    factories are built in (plain properties and the e-mail addresses); more come from
    the plug-ins in the namespace "amicor/widgets" (see AbstractFieldWidgetFactory).
    The rows are rebuilt whenever the person reports dataChanged(). The view does not
    own the person. GUI thread only.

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
