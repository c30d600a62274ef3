// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "duplicatesfinder.h"
#include "match.h"
#include "matchkeys_p.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

namespace Amicor
{
class MatchGroups;
class PersonsModel;

/*
    The duplicate search of DuplicatesFinder::setRules() beyond the exact name: every
    person row's names, addresses and numbers reduced to normalised keys, indexed by
    key, so that only rows sharing a key are ever compared. Weak evidence (a role
    address, a number between incompatible names) is indexed too but makes no pair
    alone: it only adds its reason to a pair that stronger evidence found.
*/
class RuleMatcher
{
public:
    // The most contacts a person may hold and still be proposed: beyond, it is more
    // likely a catch-all than a human being.
    static constexpr int s_maxContacts = 50;

    RuleMatcher(DuplicatesFinder::Rules rules, const QString &phoneRegion);

    // Reads the keys of every person row of \a model.
    void read(PersonsModel *model);
    // Every pair of rows, ordered by the later row, then the earlier one.
    QList<Match> allMatches() const;
    // The pairs of \a row with every other row, in the order of the other row.
    QList<Match> matchesOf(int row) const;
    // The connected parts of allMatches(), without listing the pairs of equal names.
    QList<DuplicatesFinder::Group> groups() const;

    // Numbers held by more rows than this propose nothing alone: a firm's switchboard.
    static constexpr int s_maxPhoneHolders = 20;

private:
    // A row's run of keys in one of the flat key lists: no list per row.
    struct Run {
        int begin = 0;
        int end = 0;
    };
    // Every key is compared as a number: each distinct key of a kind gets the next id.
    class KeyIds
    {
    public:
        int idOf(const QString &key);
        int size() const { return int(m_ids.size()); }
        void reserve(qsizetype size) { m_ids.reserve(size); }

    private:
        QHash<QString, int> m_ids;
    };
    struct Row {
        int name = -1;    // the name as written, for NameRule; -1: none
        int nameKey = -1; // for NormalizedNameRule, and for compatible names; -1: none
        MatchKeys::NameParts parts;
        Run emails;    // in m_emails
        Run phones;    // in m_phones
        Run nicknames; // in m_nicknames
        bool candidate = false;
    };

    // The kinds of key under which rows propose pairs. The last ones are weak keys
    // joined with the name key: in groups(), rows of one name that share weak evidence.
    enum KeyKind { ExactName, NormalizedName, Email, Phone, Nickname, NamedRoleEmail, NamedWeakPhone, KeyKinds };
    // Which keys propose pairs: all, or those whose pairs groups() must judge one by one
    // (it joins the rows of a name, and those of an address, whole).
    enum class Keys { All, PairEvidence };

    QList<Match::MatchReason> reasons(int row, int other) const;
    bool compatible(const Row &a, const Row &b) const;
    // The id under which rows are equal for the name rules; -1 when none applies.
    int nameBucket(const Row &r) const;
    // Calls \a fn(kind, key) for each key under which \a row proposes pairs.
    template<typename Fn>
    void forEachKey(int row, Keys keys, Fn fn) const;
    // Calls \a fn(row, other) for each pair that shares a key, \a other ascending per row.
    template<typename Fn>
    void forEachCandidate(Keys keys, Fn fn) const;
    Match makeMatch(const QList<Match::MatchReason> &reasons, int row, int other) const;
    void joinNames(MatchGroups &groups) const;
    void joinEmails(MatchGroups &groups) const;

    DuplicatesFinder::Rules m_rules;
    QString m_region;
    PersonsModel *m_model = nullptr;
    QList<Row> m_rows;
    int m_nameCount = 0;      // ids of names as written
    int m_nameKeyCount = 0;   // ids of name keys
    QList<int> m_emails;      // ids of the emailKey()s of every row, row after row
    QList<int> m_phones;      // ids of the phoneKey()s of every row, row after row
    QList<int> m_nicknames;   // ids of the nickname lines of every row's given name with its family name
    int m_nicknameCount = 0;
    QList<bool> m_roleEmails; // by id: an address of a role, not of a human being
    // By phone id: numbers that persons of incompatible names hold, and those of more than
    // s_maxPhoneHolders rows.
    QList<bool> m_conflictedPhones;
    QList<bool> m_crowdedPhones;
};

} // namespace Amicor
