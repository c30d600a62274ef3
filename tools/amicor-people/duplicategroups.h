// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <duplicatesfinder.h>

#include <QtCore/QList>
#include <QtCore/QModelIndex>
#include <QtCore/QStringList>

#include <utility>

namespace Amicor
{
class PersonsModel;
class Match;
}

//! What a search for duplicates compares: the finder's rules and the region phone numbers are read in.
struct DuplicateRules {
    Amicor::DuplicatesFinder::Rules rules = Amicor::DuplicatesFinder::NameRule;
    QString phoneRegion; //!< empty: the locale's
};

//! Persons that look like one human being: the connected parts of the duplicate matches.
struct DuplicateGroup {
    QList<QPersistentModelIndex> members; //!< sorted by name, then URI
    QStringList uris; //!< of each member, its person URI
    QStringList names; //!< of each member, its name as the model shows it
    QList<QStringList> reasons; //!< of each member, the reasons it matched the others

    QStringList personUris() const { return uris; }
    /*!
        Two members of which the user marked contacts apart, or two empty strings. The
        finder never proposes such a pair, but under several rules a third member can
        join them into one group.
    */
    std::pair<QString, QString> apartPair() const;

    /*!
        Runs the duplicates finder with \a rules over \a model and joins its matches into groups, in the
        order of their first member's name. False, with \a error set, when the search did
        not end in time: no duplicates found and no answer are not the same.
    */
    [[nodiscard]] static bool find(Amicor::PersonsModel *model, const DuplicateRules &rules, QList<DuplicateGroup> *groups, QString *error);
    //! The finder's groups with their reasons' texts, sorted by name.
    static QList<DuplicateGroup> fromFinder(const QList<Amicor::DuplicatesFinder::Group> &found);
};
