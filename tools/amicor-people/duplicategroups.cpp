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
#include <numeric>

using namespace Amicor;

namespace
{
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
    QPointer<DuplicatesFinder> finder = new DuplicatesFinder(model);
    finder->setRules(rules.rules);
    finder->setPhoneRegion(rules.phoneRegion);
    QList<DuplicatesFinder::Group> found;
    bool done = false;
    QEventLoop loop;
    QObject::connect(finder, &VxJob::result, &loop, [&] {
        found = finder->groups();
        done = true;
        loop.quit();
    });
    finder->start();
    QTimer::singleShot(s_searchTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (!done) {
        *error = QStringLiteral("the search for duplicates did not end within %1 s").arg(s_searchTimeoutMs / 1000);
        if (finder && !finder->kill())
            *error += QStringLiteral(" and could not be stopped");
        return false;
    }
    *groups = fromFinder(found);
    return true;
}

QList<DuplicateGroup> DuplicateGroup::fromFinder(const QList<DuplicatesFinder::Group> &found)
{
    // Each member's name and URI are read once: the model makes a person's URI anew on
    // every call, and sorting would ask for both in every comparison.
    struct Member {
        QPersistentModelIndex index;
        QString name;
        QString uri;
    };
    const QCollator collator = PeopleTool::nameCollator();
    const auto before = [&](const Member &a, const Member &b) {
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.uri < b.uri;
    };

    QList<DuplicateGroup> groups(found.size());
    QList<Member> firsts; // of each group, its first member once sorted
    firsts.reserve(found.size());
    QList<Member> members;
    for (qsizetype g = 0; g < found.size(); ++g) {
        const DuplicatesFinder::Group &group = found.at(g);
        DuplicateGroup &shown = groups[g];
        members.clear();
        for (qsizetype i = 0; i < group.members.size(); ++i) {
            const QPersistentModelIndex &index = group.members.at(i);
            const Member &member = members.emplace_back(Member{index, index.data().toString(), uriOf(index)});
            QStringList &texts = shown.reasons[member.uri];
            for (Match::MatchReason reason : group.reasons.at(i))
                texts.append(Match::reasonText(reason));
        }
        std::sort(members.begin(), members.end(), before);
        shown.members.reserve(members.size());
        for (const Member &member : std::as_const(members))
            shown.members.append(member.index);
        firsts.append(members.constFirst());
    }

    QList<qsizetype> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return before(firsts.at(a), firsts.at(b)); });
    QList<DuplicateGroup> sorted;
    sorted.reserve(groups.size());
    for (qsizetype group : std::as_const(order))
        sorted.append(std::move(groups[group]));
    return sorted;
}
