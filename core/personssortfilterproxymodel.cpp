// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personssortfilterproxymodel.h"

#include "personsmodel.h"

#include <abstractcontact.h>

namespace Amicor
{

// Kept out of the header behind d_ptr, so that fields can be added without changing the size of
// the exported class.
class PersonsSortFilterProxyModelPrivate
{
public:
    QStringList requiredProperties;
};

PersonsSortFilterProxyModel::PersonsSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , d_ptr(new PersonsSortFilterProxyModelPrivate)
{
}

// Defined here because QScopedPointer needs the complete private class to delete it, and the
// header only declares that class.
PersonsSortFilterProxyModel::~PersonsSortFilterProxyModel() = default;

QStringList PersonsSortFilterProxyModel::requiredProperties() const
{
    Q_D(const PersonsSortFilterProxyModel);
    return d->requiredProperties;
}

void PersonsSortFilterProxyModel::setRequiredProperties(const QStringList &properties)
{
    Q_D(PersonsSortFilterProxyModel);
    d->requiredProperties = properties;
    // Without this the proxy would go on showing rows chosen by the former keys.
    invalidate();
}

bool PersonsSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    Q_D(const PersonsSortFilterProxyModel);
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // The text filter has the first say: a row it rejects stays hidden whatever properties its
    // contact has.
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    if (d->requiredProperties.isEmpty())
        return true;

    // A row that yields no contact has none of the properties either.
    const AbstractContact::Ptr contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    if (!contact)
        return false;
    for (const QString &key : std::as_const(d->requiredProperties)) {
        // One hit is enough: with "email" and "phoneNumber" required, a contact with only a phone
        // number passes on the second key.
        if (!contact->propertyValue(key).isNull())
            return true;
    }
    return false;
}

void PersonsSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(column, order);
}

} // namespace Amicor

#include "moc_personssortfilterproxymodel.cpp"
