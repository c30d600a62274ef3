// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorwidgets_export.h"

#include <QtCore/QObject>

class QWidget;

namespace Amicor
{
class PersonData;

/*!
    Makes the widget of one field row of a PersonDetailsView: a caption and, for a
    given person, a widget showing the field, or nothing when the person has no such
    field. Field-widget plug-ins in the namespace "amicor/widgets" register a subclass
    under this interface:

    \code
    VX_DECLARE_PLUGIN(NicknameFields_factory, "nickname.json",
                                registerPlugin<NicknameFields, Amicor::AbstractFieldWidgetFactory>();)
    \endcode

    Every PersonDetailsView makes its own factories, without a parent, and deletes them
    with itself; a plug-in that cannot be loaded or made is skipped with one warning.
    Factories are called on the GUI thread only.
*/
class AMICORWIDGETS_EXPORT AbstractFieldWidgetFactory : public QObject
{
    Q_OBJECT
public:
    //! A factory owned by \a parent; the view passes none and deletes it itself.
    explicit AbstractFieldWidgetFactory(QObject *parent = nullptr);
    ~AbstractFieldWidgetFactory() override;

    //! The caption of the field row, without the colon the view adds.
    virtual QString fieldLabel() const = 0;
    //! A rank the factory reports (default 100); the view keeps its factories in creation order.
    virtual int fieldOrder() const;
    /*!
        A new widget with \a parent that shows the field for \a person, or null when there
        is nothing to show. \a person lives only during the call: take all you need from it.
    */
    virtual QWidget *createFieldWidget(const PersonData &person, QWidget *parent) const = 0;

private:
    Q_DISABLE_COPY(AbstractFieldWidgetFactory)
};
} // namespace Amicor
