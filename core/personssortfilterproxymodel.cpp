// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personssortfilterproxymodel.h"

#include "personsearch.h"
#include "personsmodel.h"

#include <abstractcontact.h>

#include <QtCore/QCollator>

#include <algorithm>
#include <optional>
#include <vector>

namespace Amicor
{

class PersonsSortFilterProxyModelPrivate
{
public:
    // What sorting and searching need of one person row, made when first asked for.
    struct Row {
        std::optional<QCollatorSortKey> sortKey;
        std::optional<QStringList> texts; // the folded name and e-mail addresses
        std::optional<QList<QStringList>> numbers; // PersonSearch::numberKeys() of each number
    };

    explicit PersonsSortFilterProxyModelPrivate(PersonsSortFilterProxyModel *q)
        : q(q)
    {
    }

    Row &row(int sourceRow) const;
    AbstractContact::Ptr contact(int sourceRow) const;
    bool searchFinds(int sourceRow) const;
    const QCollator &collator() const;

    void connectSource(QAbstractItemModel *model);
    void forgetRows(int first, int last);
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void forgetAll() { rows.clear(); }

    PersonsSortFilterProxyModel *const q;
    QStringList requiredProperties;
    QString searchText;
    PersonSearch search;

    // The source's top-level rows, in its order; shorter than the source where nothing
    // was asked of the rows beyond. Kept in step by slots that run before the base
    // class's own, so that its filtering and sorting of a change see the changed rows.
    mutable std::vector<Row> rows;
    mutable std::optional<QCollator> sortCollator;
    QList<QMetaObject::Connection> sourceConnections;
};

PersonsSortFilterProxyModelPrivate::Row &PersonsSortFilterProxyModelPrivate::row(int sourceRow) const
{
    if (size_t(sourceRow) >= rows.size())
        rows.resize(std::max(size_t(sourceRow) + 1, size_t(q->sourceModel()->rowCount())));
    return rows[size_t(sourceRow)];
}

AbstractContact::Ptr PersonsSortFilterProxyModelPrivate::contact(int sourceRow) const
{
    return q->sourceModel()->index(sourceRow, 0).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
}

bool PersonsSortFilterProxyModelPrivate::searchFinds(int sourceRow) const
{
    if (search.isEmpty())
        return true;
    Row &keys = row(sourceRow);
    const AbstractContact::Ptr person = contact(sourceRow);
    if (!keys.texts) {
        QStringList texts{PersonSearch::folded(q->sourceModel()->index(sourceRow, 0).data().toString())};
        if (person) {
            const QStringList emails = person->propertyValue(AbstractContact::AllEmailsProperty).toStringList();
            for (const QString &email : emails)
                texts.append(PersonSearch::folded(email));
        }
        keys.texts = texts;
    }
    if (std::any_of(keys.texts->cbegin(), keys.texts->cend(), [this](const QString &text) { return search.matchesFolded(text); }))
        return true;
    if (!search.isNumber())
        return false;
    // Parsing numbers is the slow part: only for terms that are numbers, once a row.
    if (!keys.numbers) {
        QList<QStringList> numbers;
        if (person) {
            const QStringList written = person->propertyValue(AbstractContact::AllPhoneNumbersProperty).toStringList();
            for (const QString &number : written)
                numbers.append(PersonSearch::numberKeys(number, search.phoneRegion()));
        }
        keys.numbers = numbers;
    }
    return std::any_of(keys.numbers->cbegin(), keys.numbers->cend(),
                       [this](const QStringList &number) { return search.matchesNumberKeys(number); });
}

const QCollator &PersonsSortFilterProxyModelPrivate::collator() const
{
    if (!sortCollator || sortCollator->caseSensitivity() != q->sortCaseSensitivity()) {
        for (Row &r : rows)
            r.sortKey.reset();
        sortCollator = PersonSearch::nameCollator();
        sortCollator->setCaseSensitivity(q->sortCaseSensitivity());
    }
    return *sortCollator;
}

void PersonsSortFilterProxyModelPrivate::forgetRows(int first, int last)
{
    for (int r = first; r <= last && size_t(r) < rows.size(); ++r)
        rows[size_t(r)] = Row();
}

void PersonsSortFilterProxyModelPrivate::insertRows(int first, int last)
{
    if (size_t(first) <= rows.size())
        rows.insert(rows.begin() + first, size_t(last - first + 1), Row());
}

void PersonsSortFilterProxyModelPrivate::removeRows(int first, int last)
{
    if (size_t(first) >= rows.size())
        return;
    rows.erase(rows.begin() + first, rows.begin() + std::min(size_t(last) + 1, rows.size()));
}

void PersonsSortFilterProxyModelPrivate::connectSource(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &connection : std::as_const(sourceConnections))
        QObject::disconnect(connection);
    sourceConnections.clear();
    forgetAll();
    if (!model)
        return;
    // Only the persons (top-level rows) carry keys; a change under a person changes none.
    sourceConnections = {
        QObject::connect(model, &QAbstractItemModel::dataChanged, q,
                         [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                             if (!topLeft.parent().isValid())
                                 forgetRows(topLeft.row(), bottomRight.row());
                         }),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, q,
                         [this](const QModelIndex &parent, int first, int last) {
                             if (!parent.isValid())
                                 insertRows(first, last);
                         }),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, q,
                         [this](const QModelIndex &parent, int first, int last) {
                             if (!parent.isValid())
                                 removeRows(first, last);
                         }),
        QObject::connect(model, &QAbstractItemModel::rowsMoved, q, [this] { forgetAll(); }),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, q, [this] { forgetAll(); }),
        QObject::connect(model, &QAbstractItemModel::modelReset, q, [this] { forgetAll(); }),
    };
}

PersonsSortFilterProxyModel::PersonsSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , d_ptr(new PersonsSortFilterProxyModelPrivate(this))
{
}

PersonsSortFilterProxyModel::~PersonsSortFilterProxyModel() = default;

void PersonsSortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    Q_D(PersonsSortFilterProxyModel);
    // Before the base class connects its own slots: ours must run first.
    d->connectSource(model);
    QSortFilterProxyModel::setSourceModel(model);
}

QStringList PersonsSortFilterProxyModel::requiredProperties() const
{
    Q_D(const PersonsSortFilterProxyModel);
    return d->requiredProperties;
}

void PersonsSortFilterProxyModel::setRequiredProperties(const QStringList &properties)
{
    Q_D(PersonsSortFilterProxyModel);
    d->requiredProperties = properties;
    invalidate();
}

QString PersonsSortFilterProxyModel::searchText() const
{
    Q_D(const PersonsSortFilterProxyModel);
    return d->searchText;
}

void PersonsSortFilterProxyModel::setSearchText(const QString &text)
{
    Q_D(PersonsSortFilterProxyModel);
    if (d->searchText == text)
        return;
    d->searchText = text;
    d->search = PersonSearch(text);
    invalidateFilter();
    Q_EMIT searchTextChanged(text);
}

bool PersonsSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    Q_D(const PersonsSortFilterProxyModel);
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent))
        return false;
    // The contacts under a person that the search found belong to that person.
    if (!sourceParent.isValid() && !d->searchFinds(sourceRow))
        return false;
    if (d->requiredProperties.isEmpty())
        return true;

    // A row that yields no contact has none of the properties either.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const AbstractContact::Ptr contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    if (!contact)
        return false;
    for (const QString &key : std::as_const(d->requiredProperties)) {
        if (!contact->propertyValue(key).isNull())
            return true;
    }
    return false;
}

bool PersonsSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    Q_D(const PersonsSortFilterProxyModel);
    if (!isSortLocaleAware() || sortRole() != Qt::DisplayRole || left.column() != 0 || right.column() != 0
        || left.parent().isValid() || right.parent().isValid())
        return QSortFilterProxyModel::lessThan(left, right);
    const QCollator &collator = d->collator();
    // Grown once for both rows, so that neither reference below moves.
    d->row(qMax(left.row(), right.row()));
    const auto keyOf = [&](const QModelIndex &index) -> const QCollatorSortKey & {
        std::optional<QCollatorSortKey> &key = d->rows[size_t(index.row())].sortKey;
        if (!key)
            key.emplace(collator.sortKey(index.data(Qt::DisplayRole).toString()));
        return *key;
    };
    return keyOf(left).compare(keyOf(right)) < 0;
}

void PersonsSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(column, order);
}

} // namespace Amicor

#include "moc_personssortfilterproxymodel.cpp"
