// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include <QtCore/QScopedPointer>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QStringList>

namespace Amicor
{
class PersonsSortFilterProxyModelPrivate;

/*!
    A proxy over a PersonsModel that hides persons lacking every one of the
    requiredProperties (contact property keys such as "email" or "phoneNumber"), on top
    of QSortFilterProxyModel's own text filter. A person is shown when it has at least
    one of them. sort() is invokable, so QML can sort the list. GUI thread only, like its source model.
*/
class AMICORCORE_EXPORT PersonsSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    //! Contact property keys of which a shown person needs at least one; empty shows everyone.
    Q_PROPERTY(QStringList requiredProperties READ requiredProperties WRITE setRequiredProperties)
public:
    //! A proxy with no source model and no required properties.
    explicit PersonsSortFilterProxyModel(QObject *parent = nullptr);
    ~PersonsSortFilterProxyModel() override;

    //! The keys set with setRequiredProperties(); empty by default.
    QStringList requiredProperties() const;
    //! Sets the keys of which a shown person needs at least one, and filters again.
    void setRequiredProperties(const QStringList &properties);

    //! QSortFilterProxyModel::sort(), callable from QML.
    Q_INVOKABLE void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    //! The text filter, and for a person row at least one of the required properties.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    Q_DISABLE_COPY(PersonsSortFilterProxyModel)
    QScopedPointer<PersonsSortFilterProxyModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonsSortFilterProxyModel)
};

} // namespace Amicor
