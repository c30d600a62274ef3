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

// The values of a list key, or of its single-valued sibling when the contact has no list.
static QStringList valuesOf(const AbstractContact::Ptr &contact, const QString &allKey, const QString &oneKey)
{
    QStringList values = contact->propertyValue(allKey).toStringList();
    if (values.isEmpty()) {
        const QString one = contact->propertyValue(oneKey).toString();
        if (!one.isEmpty())
            values.append(one);
    }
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
    QList<QList<MatchKeys::PhoneTail>> tails(phones ? rows : 0);
    struct TailHolders {
        int rows = 0;
        int lastRow = -1;
        quint64 fingerprint = 0;
        bool oneForm = true; // every holder wrote it alike
    };
    QHash<quint64, TailHolders> holdersOfTail;
    holdersOfTail.reserve(phones ? rows : 0);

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
                const MatchKeys::PhoneTail tail = MatchKeys::phoneTail(number);
                tails[row].append(tail);
                if (tail.tail == 0)
                    continue;
                TailHolders &holders = holdersOfTail[tail.tail];
                if (holders.rows == 0)
                    holders.fingerprint = tail.fingerprint;
                holders.oneForm = holders.oneForm && holders.fingerprint == tail.fingerprint;
                if (holders.lastRow != row) {
                    holders.lastRow = row;
                    ++holders.rows;
                }
            }
        }
    }

    if (!phones)
        return;
    // Parsing is by far the dearest step. Only numbers whose tail another row shares can
    // match, and of those, numbers written alike by all are one number without parsing:
    // their digits are their key.
    QHash<QString, QString> nameOfPhone;
    for (int row = 0; row < rows; ++row) {
        Row &r = m_rows[row];
        for (qsizetype i = 0; i < numbers.at(row).size(); ++i) {
            const MatchKeys::PhoneTail &tail = tails.at(row).at(i);
            const auto holders = holdersOfTail.constFind(tail.tail);
            if (tail.tail != 0 && holders->rows < 2)
                continue;
            const QString &number = numbers.at(row).at(i);
            const QString key = tail.tail != 0 && holders->oneForm && tail.digits >= 8
                ? QStringLiteral("=%1").arg(tail.fingerprint, 0, 16)
                : MatchKeys::phoneKey(number, m_region);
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

template<typename Fn>
void RuleMatcher::forEachStrongKey(int row, Fn fn) const
{
    const Row &r = m_rows.at(row);
    if (!r.candidate)
        return;
    if (m_rules.testFlag(DuplicatesFinder::NameRule) && !r.name.isEmpty())
        fn(ExactName, r.name);
    if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) && !r.nameKey.isEmpty())
        fn(NormalizedName, r.nameKey);
    for (const QString &email : r.emails) {
        if (!m_roleEmails.contains(email))
            fn(Email, email);
    }
    for (const QString &phone : r.phones) {
        if (!m_weakPhones.contains(phone))
            fn(Phone, phone);
    }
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
    // The rows of a key as a chain through one list, latest first: no list per key.
    struct Link {
        int row;
        int next;
    };
    QList<Link> links;
    links.reserve(m_rows.size() * 2);
    std::array<QHash<QString, int>, KeyKinds> latestLink;
    for (auto &hash : latestLink)
        hash.reserve(m_rows.size());
    QList<int> candidates;
    for (int row = 0; row < m_rows.size(); ++row) {
        candidates.clear();
        forEachStrongKey(row, [&](KeyKind kind, const QString &key) {
            QHash<QString, int> &latestOfKind = latestLink[kind];
            auto found = latestOfKind.find(key);
            if (found == latestOfKind.end())
                found = latestOfKind.insert(key, -1);
            int &latest = found.value();
            for (int link = latest; link >= 0; link = links.at(link).next)
                candidates.append(links.at(link).row);
            links.append({row, latest});
            latest = int(links.size() - 1);
        });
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
    std::array<QSet<QString>, KeyKinds> mine;
    forEachStrongKey(row, [&](KeyKind kind, const QString &key) { mine[kind].insert(key); });
    for (int other = 0; other < m_rows.size(); ++other) {
        bool shares = false;
        if (other != row)
            forEachStrongKey(other, [&](KeyKind kind, const QString &key) { shares = shares || mine[kind].contains(key); });
        if (!shares)
            continue;
        const QList<Match::MatchReason> found = reasons(row, other);
        if (!found.isEmpty())
            matches.append(makeMatch(found, row, other));
    }
    return matches;
}

} // namespace Amicor
