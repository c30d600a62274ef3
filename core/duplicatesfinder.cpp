// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicatesfinder.h"

#include "amicorcore_debug_p.h"
#include "apartpersons_p.h"
#include "matchgroups_p.h"
#include "matchkeys_p.h"
#include "personsmodel.h"
#include "rulematcher_p.h"

#include <vxjob_p.h>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>

#include <memory>
#include <optional>

namespace Amicor
{

class DuplicatesFinderPrivate : public VxJobPrivate
{
public:
    QList<Match> namePairs() const;
    QList<DuplicatesFinder::Group> nameGroups() const;
    void reset();

    PersonsModel *personsModel = nullptr;
    // Over all persons, pairs and groups are made on the first call of results() and
    // groups(): a caller pays for what it reads, and groups need no list of pairs.
    mutable std::optional<QList<Match>> foundMatches;
    mutable std::optional<QList<DuplicatesFinder::Group>> groups;
    std::unique_ptr<RuleMatcher> matcher; // the keys of the last search under rules beyond the name
    ApartPersons apart;
    bool searched = false;
    QString specificPersonUri;
    DuplicatesFinder::Rules rules = DuplicatesFinder::NameRule;
    QString phoneRegion;
};

void DuplicatesFinderPrivate::reset()
{
    searched = true;
    foundMatches.reset();
    groups.reset();
    matcher.reset();
    apart = ApartPersons::current();
}

// Drops the pairs the user marked apart, whichever rule found them.
static void removeApart(const ApartPersons &apart, QList<Match> &matches)
{
    if (matches.isEmpty() || apart.isEmpty())
        return;
    matches.removeIf([&apart](const Match &match) {
        return apart.areApart(match.firstIndex.data(PersonsModel::PersonUriRole).toString(),
                              match.secondIndex.data(PersonsModel::PersonUriRole).toString());
    });
}

static AbstractContact::Ptr contactOfRow(const QModelIndex &index)
{
    return index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
}

DuplicatesFinder::DuplicatesFinder(PersonsModel *model, QObject *parent)
    : VxJob(*new DuplicatesFinderPrivate, parent)
{
    Q_D(DuplicatesFinder);
    d->personsModel = model;
}

DuplicatesFinder::~DuplicatesFinder() = default;

void DuplicatesFinder::setSpecificPerson(const QString &personUri)
{
    Q_D(DuplicatesFinder);
    d->specificPersonUri = personUri;
}

void DuplicatesFinder::setRules(Rules rules)
{
    Q_D(DuplicatesFinder);
    d->rules = rules;
}

DuplicatesFinder::Rules DuplicatesFinder::rules() const
{
    Q_D(const DuplicatesFinder);
    return d->rules;
}

void DuplicatesFinder::setPhoneRegion(const QString &regionCode)
{
    Q_D(DuplicatesFinder);
    d->phoneRegion = regionCode;
}

QString DuplicatesFinder::phoneRegion() const
{
    Q_D(const DuplicatesFinder);
    return d->phoneRegion.isEmpty() ? MatchKeys::systemPhoneRegion() : d->phoneRegion;
}

QList<Match> DuplicatesFinder::results() const
{
    Q_D(const DuplicatesFinder);
    if (!d->searched)
        return {};
    if (!d->foundMatches) {
        QList<Match> matches = d->matcher ? d->matcher->allMatches() : d->namePairs();
        removeApart(d->apart, matches);
        d->foundMatches = std::move(matches);
    }
    return *d->foundMatches;
}

QList<DuplicatesFinder::Group> DuplicatesFinder::groups() const
{
    Q_D(const DuplicatesFinder);
    if (!d->searched)
        return {};
    if (!d->groups) {
        if (!d->personsModel || d->personsModel->rowCount() == 0) {
            d->groups.emplace();
        } else if (d->apart.isEmpty()) {
            d->groups = d->matcher ? d->matcher->groups() : d->nameGroups();
        } else {
            // Marks are few, and a pair marked apart must not link a group: join the pairs.
            MatchGroups groups(d->personsModel->rowCount());
            groups.addMatches(results());
            d->groups = groups.groups(d->personsModel);
        }
    }
    return *d->groups;
}

void DuplicatesFinder::start()
{
    Q_D(DuplicatesFinder);
    const char *slot = d->specificPersonUri.isEmpty() ? "doSearch" : "doSpecificSearch";
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);
}

/*
    Every pair of rows is judged as by Match::matchAt(later row, earlier row), but not
    every pair is compared. Names held as QString are equal exactly when the strings
    are, so string-named rows are bucketed by name and compared only within their
    bucket. QVariant equality across types converts (a QString "1" equals an int 1), so
    each row whose name is of another type is still compared with all earlier rows, and
    each string-named row with the earlier rows of other types, through matchAt itself.
    A row without a name matches nothing either way. Candidates of a row are merged in
    ascending order, so the list equals the one of the plain pairwise loop.
*/
QList<Match> DuplicatesFinderPrivate::namePairs() const
{
    QList<Match> matches;
    PersonsModel *model = personsModel;
    const int rows = model->rowCount();
    enum NameKind : quint8 { NoName, StringName, OtherName };
    AbstractContact::List contacts;
    contacts.reserve(rows);
    QList<QPersistentModelIndex> indexes(rows);
    QHash<QString, QList<int>> earlierRowsByName;
    QList<int> earlierOtherRows; // rows whose name is valid but not a QString
    QList<NameKind> kinds;
    kinds.reserve(rows);
    QList<int> candidates;

    const auto indexOf = [&](int row) -> const QPersistentModelIndex & {
        if (!indexes[row].isValid())
            indexes[row] = model->index(row, 0);
        return indexes[row];
    };
    const auto addMatch = [&](const QList<Match::MatchReason> &reasons, int row, int earlier) {
        matches.append(Match(reasons, indexOf(row), indexOf(earlier)));
    };

    for (int row = 0; row < rows; ++row) {
        const AbstractContact::Ptr contact = contactOfRow(model->index(row, 0));
        contacts.append(contact);
        const QVariant name = contact ? contact->propertyValue(AbstractContact::NameProperty) : QVariant();

        if (!name.isValid()) {
            kinds.append(NoName);
            continue;
        }

        if (name.metaType() != QMetaType::fromType<QString>()) {
            kinds.append(OtherName);
            for (int earlier = 0; earlier < row; ++earlier) {
                const QList<Match::MatchReason> reasons = Match::matchAt(contact, contacts.at(earlier));
                if (!reasons.isEmpty())
                    addMatch(reasons, row, earlier);
            }
            earlierOtherRows.append(row);
            continue;
        }

        kinds.append(StringName);
        QList<int> &sameName = earlierRowsByName[name.toString()];
        if (earlierOtherRows.isEmpty()) {
            for (int earlier : std::as_const(sameName))
                addMatch({Match::NameMatch}, row, earlier);
        } else {
            // Both lists ascend: merge them into one ascending run of candidates.
            candidates.clear();
            auto same = sameName.cbegin();
            for (int other : std::as_const(earlierOtherRows)) {
                for (; same != sameName.cend() && *same < other; ++same)
                    candidates.append(*same);
                candidates.append(other);
            }
            for (; same != sameName.cend(); ++same)
                candidates.append(*same);
            for (int earlier : std::as_const(candidates)) {
                if (kinds.at(earlier) == StringName) {
                    addMatch({Match::NameMatch}, row, earlier);
                } else {
                    const QList<Match::MatchReason> reasons = Match::matchAt(contact, contacts.at(earlier));
                    if (!reasons.isEmpty())
                        addMatch(reasons, row, earlier);
                }
            }
        }
        sameName.append(row);
    }

    return matches;
}

// The connected parts of namePairs(): the buckets of string names joined whole, the rare
// names of other types compared with every row.
QList<DuplicatesFinder::Group> DuplicatesFinderPrivate::nameGroups() const
{
    const int rows = personsModel->rowCount();
    MatchGroups groups(rows);
    // The names are read here, where the model lives, and told apart on the pool.
    QStringList names(rows);
    QList<int> emptyNameRows; // an empty name is still one, but gets no id
    QList<int> otherRows; // rows whose name is valid but not a QString
    for (int row = 0; row < rows; ++row) {
        // The row's name is its contact's name property.
        const QVariant name = personsModel->index(row, 0).data(PersonsModel::FormattedNameRole);
        if (!name.isValid())
            continue;
        if (name.metaType() != QMetaType::fromType<QString>())
            otherRows.append(row);
        else if (name.toString().isEmpty())
            emptyNameRows.append(row);
        else
            names[row] = name.toString();
    }
    int nameCount = 0;
    const QList<int> nameIds = MatchKeys::ids(names, &nameCount);
    QList<int> firstOfName(nameCount, -1);
    const auto join = [&groups](int first, int row) {
        groups.join(first, row);
        groups.addReason(first, Match::NameMatch);
        groups.addReason(row, Match::NameMatch);
    };
    for (int row = 0; row < rows; ++row) {
        if (nameIds.at(row) < 0)
            continue;
        int &first = firstOfName[nameIds.at(row)];
        if (first < 0)
            first = row;
        else
            join(first, row);
    }
    for (int row : std::as_const(emptyNameRows)) {
        if (row != emptyNameRows.constFirst())
            join(emptyNameRows.constFirst(), row);
    }
    AbstractContact::List contacts;
    if (!otherRows.isEmpty()) {
        contacts.reserve(rows);
        for (int row = 0; row < rows; ++row)
            contacts.append(contactOfRow(personsModel->index(row, 0)));
    }
    for (int row : std::as_const(otherRows)) {
        for (int other = 0; other < rows; ++other) {
            if (other == row || Match::matchAt(contacts.at(row), contacts.at(other)).isEmpty())
                continue;
            groups.join(row, other);
            groups.addReason(row, Match::NameMatch);
            groups.addReason(other, Match::NameMatch);
        }
    }
    return groups.groups(personsModel);
}

void DuplicatesFinder::doSearch()
{
    Q_D(DuplicatesFinder);
    d->reset();

    PersonsModel *model = d->personsModel;
    const int rows = model ? model->rowCount() : 0;
    if (rows == 0) {
        qCWarning(lcPeopleCore) << "finding duplicates on empty model!";
        d->foundMatches.emplace();
        d->groups.emplace();
        emitResult();
        return;
    }

    if (d->rules != NameRule) {
        d->matcher = std::make_unique<RuleMatcher>(d->rules, phoneRegion());
        d->matcher->read(model);
    }
    emitResult();
}

void DuplicatesFinder::doSpecificSearch()
{
    Q_D(DuplicatesFinder);
    d->reset();
    QList<Match> &matches = d->foundMatches.emplace();
    d->groups.emplace();

    PersonsModel *model = d->personsModel;
    const QModelIndex specific = model ? model->indexForPersonUri(d->specificPersonUri) : QModelIndex();
    if (!specific.isValid()) {
        // The person left the model, or never was in it: nothing to compare with.
        qCDebug(lcPeopleCore) << "finding duplicates of a person the model doesn't hold" << d->specificPersonUri;
        emitResult();
        return;
    }

    if (d->rules != NameRule) {
        RuleMatcher matcher(d->rules, phoneRegion());
        matcher.read(model);
        matches = matcher.matchesOf(specific.row());
    } else {
        const QPersistentModelIndex specificIndex(specific);
        const AbstractContact::Ptr specificContact = contactOfRow(specific);
        const QVariant specificUri(d->specificPersonUri);
        const int rows = model->rowCount();
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(PersonsModel::PersonUriRole) == specificUri)
                continue;
            const QList<Match::MatchReason> reasons = Match::matchAt(specificContact, contactOfRow(index));
            if (!reasons.isEmpty())
                matches.append(Match(reasons, specificIndex, QPersistentModelIndex(index)));
        }
    }
    removeApart(d->apart, matches);
    MatchGroups groups(model->rowCount());
    groups.addMatches(matches);
    d->groups.emplace(groups.groups(model));
    emitResult();
}

} // namespace Amicor

#include "moc_duplicatesfinder.cpp"
