// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personssortfilterproxymodel.h"

#include "personsearch.h"
#include "personsmodel.h"

#include <abstractcontact.h>

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCollator>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <numeric>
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
    void prepareCollator() const;
    const QCollatorSortKey &sortKey(int sourceRow) const;
    int rankOf(int sourceRow) const { return size_t(sourceRow) < ranks.size() ? ranks[size_t(sourceRow)] : -1; }
    void rankRows() const;

    void connectSource(QAbstractItemModel *model);
    void forgetRows(int first, int last);
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void forgetAll();

    PersonsSortFilterProxyModel *const q;
    QStringList requiredProperties;
    QString searchText;
    PersonSearch search;

    // The source's top-level rows, in its order; shorter than the source where nothing
    // was asked of the rows beyond. Kept in step by slots that run before the base
    // class's own, so that its filtering and sorting of a change see the changed rows.
    mutable std::vector<Row> rows;
    // Each row's place among the keys of all rows when they were last ranked, equal keys
    // sharing one; -1 for a row added or changed since, which is compared by its key (the
    // keys order rows as the ranks do). Apart from the rows, in step with them: it is all
    // that most comparisons of a sort read, and small enough to stay in the cache.
    mutable std::vector<int> ranks;
    // Whether the rows were ranked since they last changed all at once.
    mutable bool ranked = false;
    mutable std::optional<QCollator> sortCollator;
    mutable Qt::CaseSensitivity keyCase = Qt::CaseSensitive; // sortCollator's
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

// The collator of the sort's case sensitivity; the keys of another are dropped.
void PersonsSortFilterProxyModelPrivate::prepareCollator() const
{
    if (sortCollator && keyCase == q->sortCaseSensitivity())
        return;
    for (Row &r : rows)
        r.sortKey.reset();
    ranks.clear();
    ranked = false;
    keyCase = q->sortCaseSensitivity();
    sortCollator = PersonSearch::nameCollator();
    sortCollator->setCaseSensitivity(keyCase);
}

const QCollatorSortKey &PersonsSortFilterProxyModelPrivate::sortKey(int sourceRow) const
{
    std::optional<QCollatorSortKey> &key = row(sourceRow).sortKey;
    if (!key)
        key.emplace(sortCollator->sortKey(q->sourceModel()->index(sourceRow, 0).data(Qt::DisplayRole).toString()));
    return *key;
}

// Once for a whole sort: the keys of the rows that lack one and every row's rank, so that
// the sort's comparisons are of two numbers, not of two keys in far apart memory. A large
// book is sorted on the pool by sample sort: a sample of rows spread over the book splits
// the keys into one bucket a thread; this thread reads the names of the rows part by part
// (the source model is its own) while the pool makes the keys of the parts before and
// puts each row in its bucket; then each bucket is sorted and ranked on its own. Every
// part has a collator of its own: QCollator prepares itself lazily, so none is shared.
void PersonsSortFilterProxyModelPrivate::rankRows() const
{
    ranked = true;
    const QAbstractItemModel *model = q->sourceModel();
    const int count = model->rowCount();
    ranks.assign(size_t(count), -1);
    if (count == 0)
        return;
    row(count - 1); // no growing while the pool writes keys
    const auto keyLess = [this](int a, int b) { return rows[size_t(a)].sortKey->compare(*rows[size_t(b)].sortKey) < 0; };
    // Equal keys share the place of the first of them.
    const auto rankSorted = [&](std::vector<int>::const_iterator first, std::vector<int>::const_iterator end, int place) {
        int rank = place;
        for (auto it = first; it != end; ++it, ++place) {
            if (it != first && keyLess(*(it - 1), *it))
                rank = place;
            ranks[size_t(*it)] = rank;
        }
    };

    // Below a few thousand rows, handing them to other threads costs more than it saves.
    constexpr int smallestPart = 2000;
    const int threads = std::max(QThreadPool::globalInstance()->maxThreadCount(), 1);
    if (count < 2 * smallestPart || threads == 1) {
        std::vector<int> order(static_cast<size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        for (const int r : order)
            sortKey(r);
        std::sort(order.begin(), order.end(), keyLess);
        rankSorted(order.cbegin(), order.cend(), 0);
        return;
    }

    // The splitters: every samplesPerBucket-th of a sorted sample.
    constexpr int samplesPerBucket = 32;
    const int buckets = threads;
    std::vector<int> sample;
    const int samples = std::min(count, buckets * samplesPerBucket);
    for (int i = 0; i < samples; ++i)
        sample.push_back(int(qint64(i) * count / samples));
    for (const int r : sample)
        sortKey(r);
    std::sort(sample.begin(), sample.end(), keyLess);
    std::vector<int> splitters;
    for (int b = 1; b < buckets; ++b)
        splitters.push_back(sample[size_t(b * samples / buckets)]);

    const QLocale locale = sortCollator->locale();
    const Qt::CaseSensitivity caseSensitivity = sortCollator->caseSensitivity();
    const int partSize = std::max(smallestPart, (count + threads - 1) / threads);
    std::vector<std::vector<std::vector<int>>> partBuckets(size_t((count + partSize - 1) / partSize));
    QList<QFuture<void>> parts;
    for (int first = 0, part = 0; first < count; first += partSize, ++part) {
        const int end = std::min(first + partSize, count);
        QList<QPair<int, QString>> names;
        for (int r = first; r < end; ++r) {
            if (!rows[size_t(r)].sortKey)
                names.append({r, model->index(r, 0).data(Qt::DisplayRole).toString()});
        }
        parts.append(QtConcurrent::run([&, first, end, part, names] {
            QCollator collator = PersonSearch::nameCollator(locale);
            collator.setCaseSensitivity(caseSensitivity);
            for (const auto &[sourceRow, name] : names)
                rows[size_t(sourceRow)].sortKey.emplace(collator.sortKey(name));
            std::vector<std::vector<int>> &own = partBuckets[size_t(part)];
            own.resize(size_t(buckets));
            for (int r = first; r < end; ++r) {
                // Equal keys land in one bucket: the first splitter greater decides.
                const auto bucket = std::upper_bound(splitters.cbegin(), splitters.cend(), r, keyLess) - splitters.cbegin();
                own[size_t(bucket)].push_back(r);
            }
        }));
    }
    for (QFuture<void> &part : parts)
        part.waitForFinished();

    std::vector<int> order;
    order.reserve(size_t(count));
    QList<QPair<int, int>> bucketRanges; // first and end in order
    for (int b = 0; b < buckets; ++b) {
        const int first = int(order.size());
        for (const std::vector<std::vector<int>> &part : partBuckets)
            order.insert(order.end(), part[size_t(b)].cbegin(), part[size_t(b)].cend());
        bucketRanges.append({first, int(order.size())});
    }
    QtConcurrent::blockingMap(bucketRanges, [&](const QPair<int, int> &range) {
        std::sort(order.begin() + range.first, order.begin() + range.second, keyLess);
        rankSorted(order.cbegin() + range.first, order.cbegin() + range.second, range.first);
    });
}

void PersonsSortFilterProxyModelPrivate::forgetRows(int first, int last)
{
    for (int r = first; r <= last && size_t(r) < rows.size(); ++r)
        rows[size_t(r)] = Row();
    for (int r = first; r <= last && size_t(r) < ranks.size(); ++r)
        ranks[size_t(r)] = -1;
}

void PersonsSortFilterProxyModelPrivate::insertRows(int first, int last)
{
    if (size_t(first) <= rows.size())
        rows.insert(rows.begin() + first, size_t(last - first + 1), Row());
    if (size_t(first) <= ranks.size())
        ranks.insert(ranks.begin() + first, size_t(last - first + 1), -1);
}

void PersonsSortFilterProxyModelPrivate::removeRows(int first, int last)
{
    if (size_t(first) < rows.size())
        rows.erase(rows.begin() + first, rows.begin() + std::min(size_t(last) + 1, rows.size()));
    if (size_t(first) < ranks.size())
        ranks.erase(ranks.begin() + first, ranks.begin() + std::min(size_t(last) + 1, ranks.size()));
}

void PersonsSortFilterProxyModelPrivate::forgetAll()
{
    rows.clear();
    ranks.clear();
    ranked = false;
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

// Defined here because QScopedPointer needs the complete private class to delete it, and the
// header only declares that class.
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
    // Without this the proxy would go on showing rows chosen by the former keys.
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
    // The base class compares siblings only: what holds for one index holds for both.
    if (!isSortLocaleAware() || sortRole() != Qt::DisplayRole || left.column() != 0 || left.parent().isValid())
        return QSortFilterProxyModel::lessThan(left, right);
    d->prepareCollator();
    // The first comparison of a sort ranks every row.
    if (!d->ranked)
        d->rankRows();
    const int leftRank = d->rankOf(left.row());
    const int rightRank = d->rankOf(right.row());
    if (leftRank >= 0 && rightRank >= 0)
        return leftRank < rightRank;
    // Grown once for both rows, so that the first key's reference doesn't move.
    d->row(qMax(left.row(), right.row()));
    return d->sortKey(left.row()).compare(d->sortKey(right.row())) < 0;
}

void PersonsSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    Q_D(PersonsSortFilterProxyModel);
    // A sort asked for ranks the rows anew, those added or changed since the last included.
    d->ranked = false;
    QSortFilterProxyModel::sort(column, order);
}

} // namespace Amicor

#include "moc_personssortfilterproxymodel.cpp"
