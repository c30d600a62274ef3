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
    one of them. sort() is invokable, so QML can sort the list.
*/
class AMICORCORE_EXPORT PersonsSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QStringList requiredProperties READ requiredProperties WRITE setRequiredProperties)
public:
    explicit PersonsSortFilterProxyModel(QObject *parent = nullptr);
    ~PersonsSortFilterProxyModel() override;

    QStringList requiredProperties() const;
    //! Sets the keys of which a shown person needs at least one, and filters again.
    void setRequiredProperties(const QStringList &properties);

    Q_INVOKABLE void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    Q_DISABLE_COPY(PersonsSortFilterProxyModel)
    QScopedPointer<PersonsSortFilterProxyModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonsSortFilterProxyModel)
};

} // namespace Amicor
