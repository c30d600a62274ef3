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

    searchText, when set, also hides the persons it doesn't find by name, e-mail address
    or phone number, by the rule of PersonSearch; the contacts of a person it finds stay.

    The base class's settings keep their defaults. With isSortLocaleAware set and the
    display role as sort role, persons are ordered by PersonSearch::nameCollator(), with
    sortCaseSensitivity: the collation key of each row is made once and kept until the row
    changes, so sorting a large book doesn't collate names in every comparison. A sort of
    the whole book makes the missing keys and orders them on the global thread pool (the
    names are read on the proxy's thread), then compares rows by their places in that order.
*/
class AMICORCORE_EXPORT PersonsSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    //! Contact property keys of which a shown person needs at least one; empty shows everyone.
    Q_PROPERTY(QStringList requiredProperties READ requiredProperties WRITE setRequiredProperties)
    //! What the user searches for, by name, e-mail address or number; empty shows everyone.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
public:
    //! A proxy with no source model and no required properties.
    explicit PersonsSortFilterProxyModel(QObject *parent = nullptr);
    ~PersonsSortFilterProxyModel() override;

    //! The keys set with setRequiredProperties(); empty by default.
    QStringList requiredProperties() const;
    //! Sets the keys of which a shown person needs at least one, and filters again.
    void setRequiredProperties(const QStringList &properties);

    //! The search term; empty by default.
    QString searchText() const;
    //! Shows only the persons that \a text finds (all for an empty text), and filters again.
    void setSearchText(const QString &text);

    //! QSortFilterProxyModel::sort(), callable from QML.
    Q_INVOKABLE void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    //! Sets the persons model (or any model) the proxy shows; the keys of the previous one are dropped.
    void setSourceModel(QAbstractItemModel *sourceModel) override;

Q_SIGNALS:
    //! The search term changed to \a searchText.
    void searchTextChanged(const QString &searchText);

protected:
    //! The text filter, the search, and for a person row at least one of the required properties.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    //! Collation keys for the persons' names when sorting locale-aware by display role; else the base class's order.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    Q_DISABLE_COPY(PersonsSortFilterProxyModel)
    QScopedPointer<PersonsSortFilterProxyModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(PersonsSortFilterProxyModel)
};

} // namespace Amicor
