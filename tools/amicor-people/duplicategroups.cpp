// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicategroups.h"

#include "peopletool.h"
#include "personaddress.h"

#include <apartstore.h>

#include <match.h>
#include <personsmodel.h>

#include <QtCore/QCollator>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>

using namespace Amicor;

namespace
{
// Searches a PersonsModel for duplicates and turns the pairwise matches into groups of persons.
// find() starts the finder and blocks on a local event loop until the result or this timeout
// arrives; fromMatches() then merges the pairs with a union-find and sorts them. Groups hold
// persistent model indexes, while reasons and comparisons go by person URI, so the model has to
// outlive the groups for their members to stay usable.
constexpr int s_searchTimeoutMs = 600000;

QString uriOf(const QModelIndex &person)
{
    return person.data(PersonsModel::PersonUriRole).toString();
}
}

QStringList DuplicateGroup::personUris() const
{
    QStringList uris;
    for (const QPersistentModelIndex &member : members)
        uris.append(uriOf(member));
    return uris;
}

std::pair<QString, QString> DuplicateGroup::apartPair() const
{
    // Compares the contacts of every two persons in the group and stops at the first two that the
    // store keeps apart. The result names the persons, not the contacts; it is a pair of empty
    // strings when there is no such pair.
    const ApartStore *store = ApartStore::instance();
    const QStringList uris = personUris();
    for (qsizetype i = 0; i < uris.size(); ++i) {
        const QStringList contacts = PersonAddress::contactsOf(uris.at(i));
        for (qsizetype j = i + 1; j < uris.size(); ++j) {
            const QStringList others = PersonAddress::contactsOf(uris.at(j));
            for (const QString &contact : contacts) {
                if (std::any_of(others.cbegin(), others.cend(), [&](const QString &other) { return store->isApart(contact, other); }))
                    return {uris.at(i), uris.at(j)};
            }
        }
    }
    return {};
}

bool DuplicateGroup::find(PersonsModel *model, const DuplicateRules &rules, QList<DuplicateGroup> *groups, QString *error)
{
    // A QPointer turns null when the finder is deleted, which the timeout branch checks before
    // calling kill().
    QPointer<DuplicatesFinder> finder = new DuplicatesFinder(model);
    finder->setRules(rules.rules);
    finder->setPhoneRegion(rules.phoneRegion);
    QList<Match> matches;
    bool done = false;
    QEventLoop loop;
    QObject::connect(finder, &VxJob::result, &loop, [&] {
        matches = finder->results();
        done = true;
        loop.quit();
    });
    finder->start();
    // The loop is the timer's context, so a timer still pending when the search ends goes away
    // with the loop. Since both ways quit the same loop, done tells a result from a timeout.
    QTimer::singleShot(s_searchTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!done) {
        *error = QStringLiteral("the search for duplicates did not end within %1 s").arg(s_searchTimeoutMs / 1000);
        if (finder && !finder->kill())
            *error += QStringLiteral(" and could not be stopped");
        return false;
    }
    *groups = fromMatches(matches);
    return true;
}

QList<DuplicateGroup> DuplicateGroup::fromMatches(const QList<Match> &matches)
{
    // Union-find over person URIs: a match joins the groups of its two persons.
    QHash<QString, QString> parent;
    // One entry per URI, so a person found in several matches becomes a member just once.
    QHash<QString, QPersistentModelIndex> indexOf;
    QHash<QString, QStringList> reasons;
    const auto root = [&](QString uri) {
        // A URI without an entry in parent is its own root. With matches A-B and B-C, B gets
        // parent A; then root(B) is A and C gets parent A too, which makes one group of three.
        while (parent.value(uri, uri) != uri)
            uri = parent.value(uri);
        return uri;
    };
    for (const Match &match : matches) {
        const QString first = uriOf(match.firstIndex);
        const QString second = uriOf(match.secondIndex);
        indexOf.insert(first, match.firstIndex);
        indexOf.insert(second, match.secondIndex);
        for (const QString &reason : match.matchReasons()) {
            for (const QString &uri : {first, second}) {
                if (!reasons[uri].contains(reason))
                    reasons[uri].append(reason);
            }
        }
        const QString a = root(first);
        const QString b = root(second);
        // Roots are linked, not the two persons themselves, so everything already joined to either
        // one moves along and no cycle can form.
        if (a != b)
            parent.insert(b, a);
    }

    const QCollator collator = PeopleTool::nameCollator();
    const auto before = [&](const QPersistentModelIndex &a, const QPersistentModelIndex &b) {
        const int order = collator.compare(a.data().toString(), b.data().toString());
        // Persons of the same name are ordered by URI, so the result doesn't depend on the order
        // of the hashes walked below.
        return order != 0 ? order < 0 : uriOf(a) < uriOf(b);
    };
    QHash<QString, DuplicateGroup> byRoot;
    for (auto it = indexOf.cbegin(); it != indexOf.cend(); ++it) {
        DuplicateGroup &group = byRoot[root(it.key())];
        group.members.append(it.value());
        group.reasons.insert(it.key(), reasons.value(it.key()));
    }
    QList<DuplicateGroup> groups = byRoot.values();
    for (DuplicateGroup &group : groups)
        std::sort(group.members.begin(), group.members.end(), before);
    // Groups are compared by their first member, so the members must be sorted before this. Each
    // group has at least one, as it is created only when a member is appended.
    std::sort(groups.begin(), groups.end(),
              [&](const DuplicateGroup &a, const DuplicateGroup &b) { return before(a.members.constFirst(), b.members.constFirst()); });
    return groups;
}
