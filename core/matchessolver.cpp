// SPDX-License-Identifier: LGPL-2.1-or-later
#include "matchessolver.h"

#include "amicorcore_debug_p.h"
#include "apartpersons_p.h"
#include "personmanager.h"
#include "personsmodel.h"

#include <vxjob_p.h>
#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QSet>

namespace Amicor
{

class MatchesSolverPrivate : public VxJobPrivate
{
public:
    QList<Match> pendingMatches;
    PersonsModel *personsModel = nullptr;
};

MatchesSolver::MatchesSolver(const QList<Match> &matches, PersonsModel *model, QObject *parent)
    : VxJob(*new MatchesSolverPrivate, parent)
{
    Q_D(MatchesSolver);
    d->pendingMatches = matches;
    d->personsModel = model;
}

MatchesSolver::~MatchesSolver() = default;

void MatchesSolver::start()
{
    // Queued, so that no merge runs and no result is emitted before start() has returned to its
    // caller. The slot is looked up by name at run time: renaming startMatching() means changing
    // this string too.
    QMetaObject::invokeMethod(this, "startMatching", Qt::QueuedConnection);
}

void MatchesSolver::startMatching()
{
    Q_D(MatchesSolver);
    // Each URI seen so far leads to the key of its one group, and that key leads to the group's
    // members. The three branches below must keep both tables in step.
    QHash<QString, QString> groupOfUri;
    QHash<QString, QSet<QString>> mergeGroups;

    for (const Match &match : std::as_const(d->pendingMatches)) {
        const QString a = match.firstIndex.data(PersonsModel::PersonUriRole).toString();
        const QString b = match.secondIndex.data(PersonsModel::PersonUriRole).toString();
        // A row removed since the match was found leaves no URI; merging "" would put
        // a bogus contact into the store.
        if (a.isEmpty() || b.isEmpty()) {
            qCWarning(lcPeopleCore) << "skipping a match whose person is gone:" << a << b;
            continue;
        }

        const auto groupA = groupOfUri.constFind(a);
        const auto groupB = groupOfUri.constFind(b);
        const bool hasA = groupA != groupOfUri.cend();
        const bool hasB = groupB != groupOfUri.cend();
        if (!hasA && !hasB) {
            // The second person's URI becomes the key of the new group. Matches P1-P2, P3-P4 and
            // then P2-P3 first give the groups P2 and P4, which the third match folds into one
            // under P2.
            mergeGroups.insert(b, {a, b});
            groupOfUri.insert(a, b);
            groupOfUri.insert(b, b);
        } else if (hasA != hasB) {
            // Copied, not referenced: the insertion into groupOfUri below can move the entries
            // that the iterators point to.
            const QString key = hasA ? *groupA : *groupB;
            const QString &loose = hasA ? b : a;
            mergeGroups[key].insert(loose);
            groupOfUri.insert(loose, key);
        } else if (*groupA != *groupB) {
            const QString keyA = *groupA;
            // Taken out before target is fetched, since changing mergeGroups afterwards could
            // invalidate that reference.
            const QSet<QString> folded = mergeGroups.take(*groupB);
            QSet<QString> &target = mergeGroups[keyA];
            for (const QString &uri : folded) {
                target.insert(uri);
                groupOfUri.insert(uri, keyA);
            }
        }
    }

    PersonManager *store = PersonManager::instance();
    const ApartPersons apart = ApartPersons::current();
    for (const QSet<QString> &group : std::as_const(mergeGroups)) {
        // The user said these are different people: no chain of matches overrides that.
        const auto [person, other] = apart.apartPairIn(group);
        if (!person.isEmpty()) {
            qCWarning(lcPeopleCore) << "not merging persons marked apart:" << person << other << "in" << group;
            continue;
        }
        if (store->mergeContacts(group.values()).isEmpty())
            qCWarning(lcPeopleCore) << "error: failing to merge contacts: " << group;
    }

    // Reached also when the list was empty or groups were skipped, so the job ends in every case.
    emitResult();
}

} // namespace Amicor

#include "moc_matchessolver.cpp"
