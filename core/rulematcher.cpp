// SPDX-License-Identifier: LGPL-2.1-or-later
#include "rulematcher_p.h"

#include "matchkeys_p.h"
#include "personsmodel.h"

#include <algorithm>

namespace Amicor
{

// Reads nothing yet: read() has to run before allMatches() or matchesOf(), which work on the rows
// it gathers. The region is handed to MatchKeys::phoneKey() whenever a number is parsed.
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

// Whether \a keys holds \a key within \a run.
template<typename Run>
static bool runContains(const QStringList &keys, const Run &run, const QString &key)
{
    // Runs are half-open, so an empty one has begin equal to end and contains nothing.
    return std::find(keys.cbegin() + run.begin, keys.cbegin() + run.end, key) != keys.cbegin() + run.end;
}

// Gathers the keys of all rows in two passes: the first reads names, emails and the tails of phone
// numbers, the second makes phone keys for the tails that several rows share. Everything from an
// earlier read is replaced. Later results refer to rows by number, so the model's rows must not
// change between this call and the search.
void RuleMatcher::read(PersonsModel *model)
{
    m_model = model;
    const int rows = model->rowCount();
    // One entry per model row, including those skipped below, so a row number means the same here
    // and in the model.
    m_rows = QList<Row>(rows);
    m_weakPhones.clear();
    m_roleEmails.clear();
    m_emails.clear();
    m_phones.clear();

    const bool phones = m_rules.testFlag(DuplicatesFinder::PhoneRule);
    // Every row's numbers as written and their tails, row after row from numbersBegin[row].
    QStringList numbers;
    QList<MatchKeys::PhoneTail> tails;
    // One entry more than there are rows, so that each row's end is the next one's begin: rows
    // with 2, 0 and 1 numbers give 0, 2, 2, 3.
    QList<int> numbersBegin(rows + 1, 0);
    numbers.reserve(phones ? rows : 0);
    tails.reserve(phones ? rows : 0);
    m_emails.reserve(m_rules.testFlag(DuplicatesFinder::EmailRule) ? rows : 0);
    // What the first pass learns about one tail: how many different rows have it, and whether all
    // of them wrote the number alike.
    struct TailHolders {
        int rows = 0;
        int lastRow = -1;
        quint64 fingerprint = 0;
        bool oneForm = true; // every holder wrote it alike
    };
    QHash<quint64, TailHolders> holdersOfTail;
    holdersOfTail.reserve(phones ? rows : 0);
    QHash<int, QString> parsedKeys; // numbers with letters, parsed already, by their place in numbers

    for (int row = 0; row < rows; ++row) {
        // Set before the row can be skipped, so that a skipped row gets an empty range.
        numbersBegin[row + 1] = int(numbers.size());
        const QModelIndex index = model->index(row, 0);
        // A person with this many contacts already is left out of the search and matches no one.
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
            // The phone rule needs this key as well, to tell whether persons sharing a number have
            // different names.
            if (phones || m_rules.testFlag(DuplicatesFinder::NormalizedNameRule))
                r.nameKey = MatchKeys::nameKey(name);
        }
        if (m_rules.testFlag(DuplicatesFinder::EmailRule)) {
            // A row's keys lie side by side in the common list; its run starts empty at the end
            // and grows with each key appended.
            r.emails.begin = r.emails.end = int(m_emails.size());
            for (const QString &address : valuesOf(contact, AbstractContact::AllEmailsProperty, AbstractContact::EmailProperty)) {
                const QString key = MatchKeys::emailKey(address);
                // Keeping a key once per row matters beyond saving space: allMatches() would
                // otherwise find a row in its own chain.
                if (key.isEmpty() || runContains(m_emails, r.emails, key))
                    continue;
                m_emails.append(key);
                ++r.emails.end;
                // A role address stays among the row's keys, so it can still be listed as a
                // reason, but it cannot make a match by itself.
                if (MatchKeys::isRoleAddress(key))
                    m_roleEmails.insert(key);
            }
        }
        if (phones) {
            for (const QString &number : valuesOf(contact, AbstractContact::AllPhoneNumbersProperty, AbstractContact::PhoneNumberProperty)) {
                MatchKeys::PhoneTail tail = MatchKeys::phoneTail(number);
                bool parsed = false;
                if (tail.tail == 0) {
                    // Only the parser reads a number with letters; its key then gives the
                    // tail that the other ways of writing the number share.
                    const QString key = MatchKeys::phoneKey(number, m_region);
                    if (key.isEmpty())
                        continue;
                    parsedKeys.insert(int(numbers.size()), key);
                    tail = MatchKeys::phoneTail(key);
                    parsed = true;
                }
                numbers.append(number);
                tails.append(tail);
                TailHolders &holders = holdersOfTail[tail.tail];
                if (holders.rows == 0)
                    holders.fingerprint = tail.fingerprint;
                // Once false it stays false: a parsed number or a second way of writing sends all
                // numbers with this tail that are not parsed yet to the parser.
                holders.oneForm = holders.oneForm && !parsed && holders.fingerprint == tail.fingerprint;
                // Rows come in order, so comparing with the last one is enough to count a person
                // once who has two numbers with the same tail.
                if (holders.lastRow != row) {
                    holders.lastRow = row;
                    ++holders.rows;
                }
            }
            numbersBegin[row + 1] = int(numbers.size());
        }
    }

    if (!phones)
        return;
    m_phones.reserve(holdersOfTail.size());
    // Parsing is by far the dearest step. Only numbers whose tail another row shares can
    // match, and of those, numbers written alike by all are one number without parsing:
    // their digits are their key.
    QHash<QString, QString> nameOfPhone;
    for (int row = 0; row < rows; ++row) {
        Row &r = m_rows[row];
        r.phones.begin = r.phones.end = int(m_phones.size());
        for (int i = numbersBegin.at(row); i < numbersBegin.at(row + 1); ++i) {
            const MatchKeys::PhoneTail &tail = tails.at(i);
            // The lookup cannot fail: the first pass made an entry for the tail of every number it
            // stored.
            const TailHolders &holders = *holdersOfTail.constFind(tail.tail);
            if (holders.rows < 2)
                continue;
            const auto parsed = parsedKeys.constFind(i);
            // Three sources, cheapest first: the key parsed in the first pass; the fingerprint in
            // hexadecimal, so that 255 gives "=ff"; else the parser. The fingerprint serves only
            // when all holders wrote the number alike and it has at least 8 digits.
            const QString key = parsed != parsedKeys.cend() ? *parsed
                : holders.oneForm && tail.digits >= 8   ? QStringLiteral("=%1").arg(tail.fingerprint, 0, 16)
                                                        : MatchKeys::phoneKey(numbers.at(i), m_region);
            if (key.isEmpty() || runContains(m_phones, r.phones, key))
                continue;
            m_phones.append(key);
            ++r.phones.end;
            // A number that persons of different names share is a family's or a firm's.
            if (r.nameKey.isEmpty())
                continue;
            // Only the first name seen is kept, which is enough: if the first holder is Ann, a
            // second Ann changes nothing, and a Bob makes the number weak for good, whoever
            // follows.
            const auto known = nameOfPhone.constFind(key);
            if (known == nameOfPhone.cend())
                nameOfPhone.insert(key, r.nameKey);
            else if (*known != r.nameKey)
                m_weakPhones.insert(key);
        }
    }
}

// Passes on the keys that can justify a match by themselves. Which phones are weak is settled only
// when read() has gone through all rows, so this must not run earlier.
template<typename Fn>
void RuleMatcher::forEachStrongKey(int row, Fn fn) const
{
    const Row &r = m_rows.at(row);
    if (!r.candidate)
        return;
    // Equal names are equal normalised too: one index of names is enough then.
    if (m_rules.testFlag(DuplicatesFinder::NameRule) && !m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) && !r.name.isEmpty())
        fn(ExactName, r.name);
    if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) && !r.nameKey.isEmpty())
        fn(NormalizedName, r.nameKey);
    for (int i = r.emails.begin; i < r.emails.end; ++i) {
        if (!m_roleEmails.contains(m_emails.at(i)))
            fn(Email, m_emails.at(i));
    }
    for (int i = r.phones.begin; i < r.phones.end; ++i) {
        if (!m_weakPhones.contains(m_phones.at(i)))
            fn(Phone, m_phones.at(i));
    }
}

// Lists everything two rows share, provided that at least one item is strong. Sharing only a role
// address gives an empty list; sharing it along with the same normalised name gives
// NormalizedNameMatch and EmailMatch.
QList<Match::MatchReason> RuleMatcher::reasons(int row, int other) const
{
    const Row &a = m_rows.at(row);
    const Row &b = m_rows.at(other);
    QList<Match::MatchReason> found;
    bool strong = false;
    const bool byName = m_rules & (DuplicatesFinder::NameRule | DuplicatesFinder::NormalizedNameRule);
    // Names equal as written are reported as NameMatch even when only the normalised rule is on,
    // and the other branch is then skipped, so a pair has one name reason at most.
    if (byName && !a.name.isEmpty() && a.name == b.name) {
        found.append(Match::NameMatch);
        strong = true;
    } else if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) && !a.nameKey.isEmpty() && a.nameKey == b.nameKey) {
        found.append(Match::NormalizedNameMatch);
        strong = true;
    }
    // Shared keys of one kind: its reason, and whether any of them is strong evidence.
    const auto compare = [&](const QStringList &keys, Run mine, Run theirs, const QSet<QString> &weak, Match::MatchReason reason) {
        bool shared = false;
        for (int i = mine.begin; i < mine.end; ++i) {
            if (!runContains(keys, theirs, keys.at(i)))
                continue;
            shared = true;
            // The flag is shared by names, emails and phones, so strong evidence of one kind lets
            // weak evidence of another be listed.
            strong = strong || !weak.contains(keys.at(i));
        }
        if (shared)
            found.append(reason);
    };
    // A rule that is switched off left its list of keys empty, so it adds no reason here.
    compare(m_emails, a.emails, b.emails, m_roleEmails, Match::EmailMatch);
    compare(m_phones, a.phones, b.phones, m_weakPhones, Match::PhoneMatch);
    return strong ? found : QList<Match::MatchReason>();
}

// Persistent indexes let the match follow its two persons when rows move later, but they are made
// from row numbers and so need the model as it was read.
Match RuleMatcher::makeMatch(const QList<Match::MatchReason> &reasons, int row, int other) const
{
    return Match(reasons, QPersistentModelIndex(m_model->index(row, 0)), QPersistentModelIndex(m_model->index(other, 0)));
}

// Compares each row only with earlier rows that share a strong key, then enters it under its own
// keys. Each pair is thus found once, with the later row first, and rows with nothing in common
// are never compared.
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
    // One index per kind of key, so that a name and an email key with the same text do not meet.
    std::array<QHash<QString, int>, KeyKinds> latestLink;
    for (auto &hash : latestLink)
        hash.reserve(m_rows.size());
    QList<int> candidates;
    for (int row = 0; row < m_rows.size(); ++row) {
        candidates.clear();
        forEachStrongKey(row, [&](KeyKind kind, const QString &key) {
            QHash<QString, int> &latestOfKind = latestLink[kind];
            auto found = latestOfKind.find(key);
            // A link of -1 ends the chain, so a new key starts with an empty one.
            if (found == latestOfKind.end())
                found = latestOfKind.insert(key, -1);
            int &latest = found.value();
            // Walks back through the earlier holders: if rows 2, 5 and 7 share a key, row 7
            // collects 5 and then 2.
            for (int link = latest; link >= 0; link = links.at(link).next)
                candidates.append(links.at(link).row);
            // Entered after the walk, so the row does not collect itself. The new link points to
            // the former latest one and takes its place.
            links.append({row, latest});
            latest = int(links.size() - 1);
        });
        // Another row turns up once for each strong key it shares. Sorting brings the repeats
        // together, as std::unique needs, and puts the matches in row order.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (int other : std::as_const(candidates)) {
            // The chains hold strong keys only; this adds the weak ones that the pair also shares.
            const QList<Match::MatchReason> found = reasons(row, other);
            if (!found.isEmpty())
                matches.append(makeMatch(found, row, other));
        }
    }
    return matches;
}

// Answers for one row without building an index, by going through all the others. Unlike
// allMatches() it looks at rows on both sides, and the row asked for comes first in each match.
QList<Match> RuleMatcher::matchesOf(int row) const
{
    QList<Match> matches;
    // Kept apart by kind, as in allMatches(), so both searches pair the same rows.
    std::array<QSet<QString>, KeyKinds> mine;
    forEachStrongKey(row, [&](KeyKind kind, const QString &key) { mine[kind].insert(key); });
    for (int other = 0; other < m_rows.size(); ++other) {
        bool shares = false;
        // Once a shared key is found, the remaining keys are still visited, but no longer looked
        // up.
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
