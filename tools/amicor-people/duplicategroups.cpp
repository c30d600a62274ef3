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
    QList<DuplicateGroup> groups;
    groups.reserve(found.size());
    for (const DuplicatesFinder::Group &group : found) {
        DuplicateGroup &shown = groups.emplace_back();
        shown.members = group.members;
        for (qsizetype i = 0; i < group.members.size(); ++i) {
            QStringList &texts = shown.reasons[uriOf(group.members.at(i))];
            for (Match::MatchReason reason : group.reasons.at(i))
                texts.append(Match::reasonText(reason));
        }
    }

    const QCollator collator = PeopleTool::nameCollator();
    const auto before = [&](const QPersistentModelIndex &a, const QPersistentModelIndex &b) {
        const int order = collator.compare(a.data().toString(), b.data().toString());
        return order != 0 ? order < 0 : uriOf(a) < uriOf(b);
    };
    for (DuplicateGroup &group : groups)
        std::sort(group.members.begin(), group.members.end(), before);
    std::sort(groups.begin(), groups.end(),
              [&](const DuplicateGroup &a, const DuplicateGroup &b) { return before(a.members.constFirst(), b.members.constFirst()); });
    return groups;
}
