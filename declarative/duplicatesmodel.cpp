// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicatesmodel.h"

#include "contactfields_p.h"

#include <apartstore.h>
#include <contactmonitor.h>
#include <duplicatesfinder.h>
#include <matchessolver.h>
#include <persondata.h>
#include <personsmodel.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

// Presents groups of persons that seem to be the same as the rows of a list model. search() runs a
// finder job on the persons model, and the handler of its end passes the matches to setGroups(),
// which chains them into groups and works out all that data() later returns. merge() hands a
// group's stored matches to a solver job, while markApart() and markCardApart() write to the apart
// store. None of these edits a row itself: each leads to a new search, whose result replaces all
// groups in one model reset.
static_assert(int(DuplicatesModel::NameRule) == int(Amicor::DuplicatesFinder::NameRule)
                  && int(DuplicatesModel::EmailRule) == int(Amicor::DuplicatesFinder::EmailRule)
                  && int(DuplicatesModel::PhoneRule) == int(Amicor::DuplicatesFinder::PhoneRule)
                  && int(DuplicatesModel::SimilarNameRule) == int(Amicor::DuplicatesFinder::NormalizedNameRule)
                  && int(DuplicatesModel::NicknameRule) == int(Amicor::DuplicatesFinder::NicknameRule),
              "the QML rules are the finder's");

namespace
{
// One contact and the person it belongs to; markApart() compares the personUri of two cards to
// leave contacts of the same person alone.
struct Card {
    QString contactUri;
    QString personUri;
};

// cards and cardObjects are filled together and must keep the same order, because the card number
// that QML passes to markCardApart() is a position in "cards" and is used as an index into cards.
// matches is kept for merge().
struct Group {
    QList<Amicor::Match> matches;
    QList<Card> cards;
    QVariantList cardObjects;
    QStringList names;
    QStringList reasons;
};

// The persons that matches chain together, by person row: a union-find over the rows.
QList<QList<Amicor::Match>> groupsOf(const QList<Amicor::Match> &matches)
{
    // A row missing from the hash is its own root. With matches 1-4 and 4-7, the first stores 4
    // under 1; for the second, find(4) gives 1, so 7 goes under 1 as well and all three rows form
    // one group.
    QHash<int, int> parent;
    const auto find = [&parent](int row) {
        int root = row;
        while (parent.value(root, root) != root)
            root = parent.value(root);
        // Points the row straight at its root, which shortens the walk of later lookups.
        parent.insert(row, root);
        return root;
    };
    for (const Amicor::Match &match : matches)
        parent.insert(find(match.secondIndex.row()), find(match.firstIndex.row()));
    QMap<int, QList<Amicor::Match>> byRoot; // ordered: the groups come by their first row
    // This needs a second pass, since a later match can still join two groups and change a root.
    // Either end of a match would do here, as both have the same root by now.
    for (const Amicor::Match &match : matches)
        byRoot[find(match.firstIndex.row())].append(match);
    return byRoot.values();
}
} // namespace

class DuplicatesModelPrivate
{
public:
    explicit DuplicatesModelPrivate(DuplicatesModel *q)
        : q_ptr(q)
    {
    }

    void setGroups(const QList<Amicor::Match> &matches);
    void setRunning(bool running);
    void setError(const QString &text);
    bool markApart(const Group &group, const QList<Card> &cards);

    DuplicatesModel *const q_ptr;
    Q_DECLARE_PUBLIC(DuplicatesModel)

    QPointer<Amicor::PersonsModel> model;
    // Identifies the search whose result counts; the handler in search() compares its own finder
    // with this one.
    QPointer<Amicor::DuplicatesFinder> finder; // the latest search
    int rules = DuplicatesModel::NameRule;
    bool running = false;
    QString errorString;
    QList<Group> groups;
};

void DuplicatesModelPrivate::setGroups(const QList<Amicor::Match> &matches)
{
    Q_Q(DuplicatesModel);
    // Taken before the groups are cleared, so that countChanged() is emitted only if the number
    // differs; new groups in the same number are announced by the reset alone.
    const int oldCount = groups.size();
    q->beginResetModel();
    groups.clear();
    for (const QList<Amicor::Match> &groupMatches : groupsOf(matches)) {
        Group group;
        group.matches = groupMatches;
        QMap<int, QStringList> reasonsOfRow; // by person row, so that the persons come in list order
        for (const Amicor::Match &match : groupMatches) {
            const QStringList reasons = match.matchReasons();
            for (const int row : {match.firstIndex.row(), match.secondIndex.row()}) {
                // Reasons are collected per person and per group. If row 2 matches 5 by name and 5
                // matches 9 by e-mail, row 5 gets both reasons, rows 2 and 9 one each, and the
                // group both.
                QStringList &known = reasonsOfRow[row];
                for (const QString &reason : reasons) {
                    if (!known.contains(reason))
                        known.append(reason);
                    if (!group.reasons.contains(reason))
                        group.reasons.append(reason);
                }
            }
        }
        for (auto it = reasonsOfRow.cbegin(); it != reasonsOfRow.cend(); ++it) {
            const QString personUri = model->index(it.key(), 0).data(Amicor::PersonsModel::PersonUriRole).toString();
            const Amicor::PersonData person(personUri);
            // Persons with equal names share one entry, so names can be shorter than the list of
            // persons and its positions say nothing about cards.
            if (!group.names.contains(person.name()))
                group.names.append(person.name());
            const QStringList contactUris = person.contactUris();
            for (const QString &contactUri : contactUris) {
                // Without a monitor the fields are built on a null contact and name() is empty,
                // but the card is still listed, so it can be marked apart like the others.
                const QSharedPointer<Amicor::ContactMonitor> monitor = ContactFields::monitor(contactUri);
                const ContactFields fields(monitor ? monitor->contact() : Amicor::AbstractContact::Ptr());
                group.cards.append({contactUri, personUri});
                group.cardObjects.append(QVariantMap{
                    {QStringLiteral("contactUri"), contactUri},
                    {QStringLiteral("personUri"), personUri},
                    {QStringLiteral("name"), fields.name()},
                    {QStringLiteral("email"), fields.email()},
                    {QStringLiteral("phoneNumber"), fields.phoneNumber()},
                    {QStringLiteral("source"), ContactFields::source(contactUri)},
                    {QStringLiteral("file"), ContactFields::cardFile(contactUri)},
                    {QStringLiteral("reasons"), it.value()},
                });
            }
        }
        groups.append(group);
    }
    q->endResetModel();
    if (groups.size() != oldCount)
        Q_EMIT q->countChanged();
}

void DuplicatesModelPrivate::setRunning(bool value)
{
    Q_Q(DuplicatesModel);
    // A search started while another runs causes no second signal, as the value stays true until
    // the latest one ends.
    if (running == value)
        return;
    running = value;
    Q_EMIT q->runningChanged();
}

void DuplicatesModelPrivate::setError(const QString &text)
{
    Q_Q(DuplicatesModel);
    if (errorString == text)
        return;
    errorString = text;
    Q_EMIT q->errorStringChanged();
}

// Each card of cards apart from every card of the group's other persons.
bool DuplicatesModelPrivate::markApart(const Group &group, const QList<Card> &cards)
{
    Q_Q(DuplicatesModel);
    bool stored = true;
    for (const Card &card : cards) {
        QStringList others;
        for (const Card &other : group.cards) {
            // With contacts a and b of one person and c of another, a is marked apart from c but
            // not from b.
            if (other.personUri != card.personUri)
                others.append(other.contactUri);
        }
        // The call stands before "&& stored" so that the remaining cards are still marked after
        // one has failed; the other way round, the first failure would skip them.
        stored = Amicor::ApartStore::instance()->markApart(card.contactUri, others) && stored;
    }
    setError(stored ? QString()
                    : QCoreApplication::translate("DuplicatesModel", "Could not remember that these are different people."));
    q->search();
    return stored;
}

DuplicatesModel::DuplicatesModel(QObject *parent)
    : QAbstractListModel(parent)
    , d_ptr(new DuplicatesModelPrivate(this))
{
}

DuplicatesModel::~DuplicatesModel() = default;

Amicor::PersonsModel *DuplicatesModel::model() const
{
    return d_ptr->model;
}

void DuplicatesModel::setModel(Amicor::PersonsModel *model)
{
    Q_D(DuplicatesModel);
    if (d->model == model)
        return;
    d->model = model;
    // The old groups hold matches and person URIs taken from the previous model, so they go at
    // once. No search is started here; the list stays empty until one delivers.
    d->setGroups({});
    Q_EMIT modelChanged();
}

int DuplicatesModel::rules() const
{
    return d_ptr->rules;
}

void DuplicatesModel::setRules(int rules)
{
    Q_D(DuplicatesModel);
    if (d->rules == rules)
        return;
    // Only stored: the groups shown still come from the earlier rules until search() is called.
    d->rules = rules;
    Q_EMIT rulesChanged();
}

bool DuplicatesModel::isRunning() const
{
    return d_ptr->running;
}

QString DuplicatesModel::errorString() const
{
    return d_ptr->errorString;
}

int DuplicatesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : d_ptr->groups.size();
}

QVariant DuplicatesModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(index.isValid() ? index.model() == this : true);
    Q_D(const DuplicatesModel);
    if (!index.isValid() || index.row() >= d->groups.size())
        return {};
    const Group &group = d->groups.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NamesRole:
        return group.names;
    case CardsRole:
        return group.cardObjects;
    case ReasonsRole:
        return group.reasons;
    }
    return {};
}

QHash<int, QByteArray> DuplicatesModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {NamesRole, "names"}, {CardsRole, "cards"}, {ReasonsRole, "reasons"}};
}

void DuplicatesModel::search()
{
    Q_D(DuplicatesModel);
    if (!d->model) {
        // Without a model only the error text changes; the groups and the running state stay as
        // they are.
        d->setError(QCoreApplication::translate("DuplicatesModel", "There are no persons to search."));
        return;
    }
    auto *finder = new Amicor::DuplicatesFinder(d->model, this);
    // The rules are cast without any mapping, which works because the assertion at the top holds
    // the two enums to the same values. A value of 0 becomes NameRule.
    finder->setRules(Amicor::DuplicatesFinder::Rules(d->rules ? d->rules : int(NameRule)));
    connect(finder, &VxJob::finished, this, [d, finder] {
        // A later search may have started meanwhile: only the last one's groups count.
        if (finder != d->finder)
            return;
        if (finder->error()) {
            d->setError(finder->errorString());
            // A failed search leaves an empty list rather than the groups of an earlier one.
            d->setGroups({});
        } else {
            d->setError(QString());
            d->setGroups(finder->results());
        }
        // Comes last, so that whoever reacts to running turning false already finds the new groups
        // and error text.
        d->setRunning(false);
    });
    // Must be set before start(), because the handler ignores a finder that is not the recorded
    // one.
    d->finder = finder;
    d->setRunning(true);
    finder->start();
}

bool DuplicatesModel::merge(int row)
{
    Q_D(DuplicatesModel);
    if (row < 0 || row >= d->groups.size() || !d->model)
        return false;
    auto *solver = new Amicor::MatchesSolver(d->groups.at(row).matches, d->model, this);
    // The groups are refreshed by the search that follows the solver. Running is set here and
    // stays true through that search, so QML sees one busy period for both jobs.
    connect(solver, &VxJob::finished, this, &DuplicatesModel::search);
    d->setRunning(true);
    solver->start();
    // True says that the merge was started, not that it is done.
    return true;
}

bool DuplicatesModel::markApart(int row)
{
    Q_D(DuplicatesModel);
    if (row < 0 || row >= d->groups.size())
        return false;
    const Group &group = d->groups.at(row);
    // Passing all cards of the group marks each pair of contacts of different persons from both
    // sides.
    return d->markApart(group, group.cards);
}

bool DuplicatesModel::markCardApart(int row, int card)
{
    Q_D(DuplicatesModel);
    // The row is checked before the card, because at(row) needs a valid row; the short circuit
    // keeps this order.
    if (row < 0 || row >= d->groups.size() || card < 0 || card >= d->groups.at(row).cards.size())
        return false;
    const Group &group = d->groups.at(row);
    // A list of one card: its contact is marked apart from the other persons' contacts, while
    // those are not marked apart from each other.
    return d->markApart(group, {group.cards.at(card)});
}
