// SPDX-License-Identifier: LGPL-2.1-or-later
#include "rulematcher_p.h"

#include "matchkeys_p.h"
#include "personsmodel.h"

#include <algorithm>

namespace Amicor
{

RuleMatcher::RuleMatcher(DuplicatesFinder::Rules rules, const QString &phoneRegion)
    : m_rules(rules)
    , m_region(phoneRegion)
{
}

// The values of a list key and of its single-valued sibling, each once, in order.
static QStringList valuesOf(const AbstractContact::Ptr &contact, const QString &allKey, const QString &oneKey)
{
    QStringList values = contact->propertyValue(allKey).toStringList();
    const QString one = contact->propertyValue(oneKey).toString();
    if (!one.isEmpty())
        values.prepend(one);
    values.removeDuplicates();
    return values;
}

void RuleMatcher::read(PersonsModel *model)
{
    m_model = model;
    const int rows = model->rowCount();
    m_rows = QList<Row>(rows);
    m_weakPhones.clear();
    m_roleEmails.clear();

    const bool phones = m_rules.testFlag(DuplicatesFinder::PhoneRule);
    QList<QStringList> numbers(phones ? rows : 0);
    QHash<QString, int> rowsOfTail;  // how many rows write a number ending so
    QHash<QString, int> lastRowOfTail;

    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->rowCount(index) >= s_maxContacts)
            continue;
        const auto contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        if (!contact)
            continue;
        Row &r = m_rows[row];
        r.candidate = true;
        // A name of blanks names no one, under any rule of this search.
        const QString name = contact->propertyValue(AbstractContact::NameProperty).toString();
        if (!name.trimmed().isEmpty()) {
            r.name = name;
            if (phones || m_rules.testFlag(DuplicatesFinder::NormalizedNameRule))
                r.nameKey = MatchKeys::nameKey(name);
        }
        if (m_rules.testFlag(DuplicatesFinder::EmailRule)) {
            for (const QString &address : valuesOf(contact, AbstractContact::AllEmailsProperty, AbstractContact::EmailProperty)) {
                const QString key = MatchKeys::emailKey(address);
                if (key.isEmpty() || r.emails.contains(key))
                    continue;
                r.emails.append(key);
                if (MatchKeys::isRoleAddress(key))
                    m_roleEmails.insert(key);
            }
        }
        if (phones) {
            numbers[row] = valuesOf(contact, AbstractContact::AllPhoneNumbersProperty, AbstractContact::PhoneNumberProperty);
            for (const QString &number : std::as_const(numbers[row])) {
                const QString tail = MatchKeys::phoneTail(number);
                if (tail.isEmpty() || lastRowOfTail.value(tail, -1) == row)
                    continue;
                lastRowOfTail.insert(tail, row);
                ++rowsOfTail[tail];
            }
        }
    }

    if (!phones)
        return;
    // Parsing is by far the dearest step: only numbers whose tail another row shares can
    // match, and those are few.
    QHash<QString, QString> nameOfPhone;
    for (int row = 0; row < rows; ++row) {
        Row &r = m_rows[row];
        for (const QString &number : std::as_const(numbers[row])) {
            const QString tail = MatchKeys::phoneTail(number);
            if (!tail.isEmpty() && rowsOfTail.value(tail) < 2)
                continue;
            const QString key = MatchKeys::phoneKey(number, m_region);
            if (key.isEmpty() || r.phones.contains(key))
                continue;
            r.phones.append(key);
            // A number that persons of different names share is a family's or a firm's.
            if (r.nameKey.isEmpty())
                continue;
            const auto known = nameOfPhone.constFind(key);
            if (known == nameOfPhone.cend())
                nameOfPhone.insert(key, r.nameKey);
            else if (*known != r.nameKey)
                m_weakPhones.insert(key);
        }
    }
}

QStringList RuleMatcher::strongKeys(int row) const
{
    const Row &r = m_rows.at(row);
    QStringList keys;
    if (!r.candidate)
        return keys;
    if (m_rules.testFlag(DuplicatesFinder::NameRule) && !r.name.isEmpty())
        keys.append(QLatin1Char('n') + r.name);
    if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) && !r.nameKey.isEmpty())
        keys.append(QLatin1Char('f') + r.nameKey);
    for (const QString &email : r.emails) {
        if (!m_roleEmails.contains(email))
            keys.append(QLatin1Char('e') + email);
    }
    for (const QString &phone : r.phones) {
        if (!m_weakPhones.contains(phone))
            keys.append(QLatin1Char('p') + phone);
    }
    return keys;
}

QList<Match::MatchReason> RuleMatcher::reasons(int row, int other) const
{
    const Row &a = m_rows.at(row);
    const Row &b = m_rows.at(other);
    QList<Match::MatchReason> found;
    bool strong = false;
    const bool byName = m_rules & (DuplicatesFinder::NameRule | DuplicatesFinder::NormalizedNameRule);
    if (byName && !a.name.isEmpty() && a.name == b.name) {
        found.append(Match::NameMatch);
        strong = true;
    } else if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) && !a.nameKey.isEmpty() && a.nameKey == b.nameKey) {
        found.append(Match::NormalizedNameMatch);
        strong = true;
    }
    // Shared keys of one kind: its reason, and whether any of them is strong evidence.
    const auto compare = [&](const QStringList &mine, const QStringList &theirs, const QSet<QString> &weak,
                             Match::MatchReason reason) {
        bool shared = false;
        for (const QString &key : mine) {
            if (!theirs.contains(key))
                continue;
            shared = true;
            strong = strong || !weak.contains(key);
        }
        if (shared)
            found.append(reason);
    };
    compare(a.emails, b.emails, m_roleEmails, Match::EmailMatch);
    compare(a.phones, b.phones, m_weakPhones, Match::PhoneMatch);
    return strong ? found : QList<Match::MatchReason>();
}

Match RuleMatcher::makeMatch(const QList<Match::MatchReason> &reasons, int row, int other) const
{
    return Match(reasons, QPersistentModelIndex(m_model->index(row, 0)), QPersistentModelIndex(m_model->index(other, 0)));
}

QList<Match> RuleMatcher::allMatches() const
{
    QList<Match> matches;
    QHash<QString, QList<int>> earlierRows;
    QList<int> candidates;
    for (int row = 0; row < m_rows.size(); ++row) {
        candidates.clear();
        for (const QString &key : strongKeys(row)) {
            QList<int> &holders = earlierRows[key];
            candidates.append(holders);
            holders.append(row);
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (int other : std::as_const(candidates)) {
            const QList<Match::MatchReason> found = reasons(row, other);
            if (!found.isEmpty())
                matches.append(makeMatch(found, row, other));
        }
    }
    return matches;
}

QList<Match> RuleMatcher::matchesOf(int row) const
{
    QList<Match> matches;
    const QStringList mine = strongKeys(row);
    if (mine.isEmpty())
        return matches;
    for (int other = 0; other < m_rows.size(); ++other) {
        if (other == row)
            continue;
        const QStringList theirs = strongKeys(other);
        if (std::none_of(theirs.cbegin(), theirs.cend(), [&](const QString &key) { return mine.contains(key); }))
            continue;
        const QList<Match::MatchReason> found = reasons(row, other);
        if (!found.isEmpty())
            matches.append(makeMatch(found, row, other));
    }
    return matches;
}

} // namespace Amicor
