// SPDX-License-Identifier: LGPL-2.1-or-later
#include "rulematcher_p.h"

#include "matchgroups_p.h"
#include "matchkeys_p.h"
#include "matchnicknames_p.h"
#include "personsmodel.h"

#include <QtConcurrent/QtConcurrentMap>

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

// Whether \a keys holds \a key within \a run.
template<typename Run>
static bool runContains(const QStringList &keys, const Run &run, const QString &key)
{
    return std::find(keys.cbegin() + run.begin, keys.cbegin() + run.end, key) != keys.cbegin() + run.end;
}

void RuleMatcher::read(PersonsModel *model)
{
    m_model = model;
    const int rows = model->rowCount();
    m_rows = QList<Row>(rows);
    m_conflictedPhones.clear();
    m_crowdedPhones.clear();
    m_roleEmails.clear();
    m_emails.clear();
    m_phones.clear();
    m_nicknames.clear();
    const MatchKeys::LocalPart localPart =
        m_rules.testFlag(DuplicatesFinder::ExactEmailRule) ? MatchKeys::LocalPart::Exact : MatchKeys::LocalPart::AnyCase;
    const bool nicknames = m_rules.testFlag(DuplicatesFinder::NicknameRule);

    const bool phones = m_rules.testFlag(DuplicatesFinder::PhoneRule);
    // Every row's numbers as written and their tails, row after row from numbersBegin[row].
    QStringList numbers;
    QList<MatchKeys::PhoneTail> tails;
    QList<int> numbersBegin(rows + 1, 0);
    numbers.reserve(phones ? rows : 0);
    tails.reserve(phones ? rows : 0);
    m_emails.reserve(m_rules.testFlag(DuplicatesFinder::EmailRule) ? rows : 0);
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
        numbersBegin[row + 1] = int(numbers.size());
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
            if (phones || nicknames || m_rules.testFlag(DuplicatesFinder::NormalizedNameRule))
                r.nameKey = MatchKeys::nameKey(name);
            // Without nicknames, only the holders of a shared number need the parts (below).
            if (nicknames)
                r.parts = MatchKeys::nameParts(name);
        }
        r.nicknames.begin = r.nicknames.end = int(m_nicknames.size());
        if (nicknames && !r.parts.anyone && r.parts.given != r.parts.family) {
            for (int line : MatchNicknames::instance().linesOf(r.parts.given)) {
                m_nicknames.append(QString::number(line) + QLatin1Char('|') + r.parts.family);
                ++r.nicknames.end;
            }
        }
        if (m_rules.testFlag(DuplicatesFinder::EmailRule)) {
            r.emails.begin = r.emails.end = int(m_emails.size());
            for (const QString &address : valuesOf(contact, AbstractContact::AllEmailsProperty, AbstractContact::EmailProperty)) {
                const QString key = MatchKeys::emailKey(address, localPart);
                if (key.isEmpty() || runContains(m_emails, r.emails, key))
                    continue;
                m_emails.append(key);
                ++r.emails.end;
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
                holders.oneForm = holders.oneForm && !parsed && holders.fingerprint == tail.fingerprint;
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
    const auto needsParsing = [&](int i) {
        const MatchKeys::PhoneTail &tail = tails.at(i);
        const TailHolders &holders = *holdersOfTail.constFind(tail.tail);
        return holders.rows >= 2 && !(holders.oneForm && tail.digits >= 8) && !parsedKeys.contains(i);
    };
    // Each number parses alone: on the pool, into its own place.
    QList<int> toParse;
    for (int i = 0; i < numbers.size(); ++i) {
        if (needsParsing(i))
            toParse.append(i);
    }
    QStringList poolKeys(numbers.size());
    QString *poolKey = poolKeys.data();
    QtConcurrent::blockingMap(toParse, [&](int i) { poolKey[i] = MatchKeys::phoneKey(numbers.at(i), m_region); });

    QHash<QString, QList<int>> namedHolders; // of each number, the rows of a name that hold it
    for (int row = 0; row < rows; ++row) {
        Row &r = m_rows[row];
        r.phones.begin = r.phones.end = int(m_phones.size());
        for (int i = numbersBegin.at(row); i < numbersBegin.at(row + 1); ++i) {
            const MatchKeys::PhoneTail &tail = tails.at(i);
            const TailHolders &holders = *holdersOfTail.constFind(tail.tail);
            if (holders.rows < 2)
                continue;
            const auto parsed = parsedKeys.constFind(i);
            const QString key = parsed != parsedKeys.cend() ? *parsed
                : holders.oneForm && tail.digits >= 8   ? QStringLiteral("=%1").arg(tail.fingerprint, 0, 16)
                                                        : poolKeys.at(i);
            if (key.isEmpty() || runContains(m_phones, r.phones, key))
                continue;
            m_phones.append(key);
            if (r.phones.end++ == r.phones.begin && !nicknames && !r.name.isEmpty())
                r.parts = MatchKeys::nameParts(r.name);
            if (r.parts.anyone || m_crowdedPhones.contains(key))
                continue;
            // A number that persons of incompatible names hold is a family's or a firm's.
            QList<int> &named = namedHolders[key];
            if (named.size() >= s_maxPhoneHolders) {
                m_crowdedPhones.insert(key);
                continue;
            }
            if (!m_conflictedPhones.contains(key)) {
                const bool conflict = std::any_of(named.cbegin(), named.cend(), [&](int other) { return !compatible(r, m_rows.at(other)); });
                if (conflict)
                    m_conflictedPhones.insert(key);
            }
            named.append(row);
        }
    }
}

bool RuleMatcher::compatible(const Row &a, const Row &b) const
{
    if (a.parts.anyone || b.parts.anyone || (!a.nameKey.isEmpty() && a.nameKey == b.nameKey))
        return true;
    if (MatchKeys::compatibleNames(a.parts, b.parts))
        return true;
    // With the nickname rule, a given name and its short form are one: "Mike" and "Michael Smith".
    if (!m_rules.testFlag(DuplicatesFinder::NicknameRule) || !MatchNicknames::instance().equivalent(a.parts.given, b.parts.given))
        return false;
    MatchKeys::NameParts renamed = a.parts;
    if (renamed.family == renamed.given)
        renamed.family = b.parts.given;
    renamed.given = b.parts.given;
    return MatchKeys::compatibleNames(renamed, b.parts);
}

const QString &RuleMatcher::nameBucket(const Row &r) const
{
    static const QString none;
    if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule))
        return r.nameKey;
    return m_rules.testFlag(DuplicatesFinder::NameRule) ? r.name : none;
}

template<typename Fn>
void RuleMatcher::forEachKey(int row, Keys keys, Fn fn) const
{
    const Row &r = m_rows.at(row);
    if (!r.candidate)
        return;
    // Equal names are equal normalised too: one index of names is enough then.
    const QString &bucket = nameBucket(r);
    if (keys == Keys::All && !bucket.isEmpty())
        fn(m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) ? NormalizedName : ExactName, bucket);
    // Weak evidence adds its reason to a pair of one name; groups() joins those without
    // listing their pairs, so it meets them under the weak key and the name together.
    const bool weakWithName = keys == Keys::AllButNames && !bucket.isEmpty();
    for (int i = r.emails.begin; i < r.emails.end; ++i) {
        if (!m_roleEmails.contains(m_emails.at(i)))
            fn(Email, m_emails.at(i));
        else if (weakWithName)
            fn(NamedRoleEmail, m_emails.at(i) + QLatin1Char('\n') + bucket);
    }
    for (int i = r.phones.begin; i < r.phones.end; ++i) {
        if (!m_crowdedPhones.contains(m_phones.at(i)))
            fn(Phone, m_phones.at(i));
        else if (weakWithName)
            fn(NamedWeakPhone, m_phones.at(i) + QLatin1Char('\n') + bucket);
    }
    for (int i = r.nicknames.begin; i < r.nicknames.end; ++i)
        fn(Nickname, m_nicknames.at(i));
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
    } else if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) && !a.nameKey.isEmpty() && a.nameKey == b.nameKey) {
        found.append(Match::NormalizedNameMatch);
    } else if (a.parts.given != b.parts.given) {
        // Keys of one nickname line and one family name; equal given names are the name rules' to judge.
        for (int i = a.nicknames.begin; i < a.nicknames.end && found.isEmpty(); ++i) {
            if (runContains(m_nicknames, b.nicknames, m_nicknames.at(i)))
                found.append(Match::NicknameMatch);
        }
    }
    strong = !found.isEmpty();
    const bool named = strong;

    bool sharedEmail = false;
    for (int i = a.emails.begin; i < a.emails.end; ++i) {
        if (!runContains(m_emails, b.emails, m_emails.at(i)))
            continue;
        sharedEmail = true;
        strong = strong || !m_roleEmails.contains(m_emails.at(i));
    }
    if (sharedEmail)
        found.append(Match::EmailMatch);

    // A number pairs compatible names; where a given name is vague (an initial, missing),
    // only when no persons of incompatible names hold it: else "Becker" would join a
    // family's "Lars Becker" and "Maria Becker".
    bool sharedPhone = false;
    bool phoneCounts = false;
    int maybeOne = -1; // compatible(a, b), once a number is shared
    for (int i = a.phones.begin; i < a.phones.end; ++i) {
        const QString &key = m_phones.at(i);
        if (!runContains(m_phones, b.phones, key))
            continue;
        sharedPhone = true;
        if (phoneCounts || m_crowdedPhones.contains(key))
            continue;
        if (maybeOne < 0)
            maybeOne = compatible(a, b) ? 1 : 0;
        phoneCounts = maybeOne == 1 && (!m_conflictedPhones.contains(key) || !(a.parts.vague() || b.parts.vague()));
    }
    if (sharedPhone) {
        found.append(Match::PhoneMatch);
        if (phoneCounts && !named && !a.parts.anyone && !b.parts.anyone)
            found.append(Match::CompatibleNamesMatch);
    }
    return strong || phoneCounts ? found : QList<Match::MatchReason>();
}

Match RuleMatcher::makeMatch(const QList<Match::MatchReason> &reasons, int row, int other) const
{
    return Match(reasons, QPersistentModelIndex(m_model->index(row, 0)), QPersistentModelIndex(m_model->index(other, 0)));
}

template<typename Fn>
void RuleMatcher::forEachCandidate(Keys keys, Fn fn) const
{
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
        forEachKey(row, keys, [&](KeyKind kind, const QString &key) {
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
        for (int other : std::as_const(candidates))
            fn(row, other);
    }
}

QList<Match> RuleMatcher::allMatches() const
{
    QList<Match> matches;
    forEachCandidate(Keys::All, [&](int row, int other) {
        const QList<Match::MatchReason> found = reasons(row, other);
        if (!found.isEmpty())
            matches.append(makeMatch(found, row, other));
    });
    return matches;
}

QList<DuplicatesFinder::Group> RuleMatcher::groups() const
{
    MatchGroups groups(int(m_rows.size()));
    // Every two rows of one name match: join them without listing their pairs. A row has
    // NameMatch when another has its very name, NormalizedNameMatch when another writes it otherwise.
    QHash<QString, int> firstOfBucket;
    QHash<QString, int> firstOfName;
    QHash<QString, QString> nameOfBucket; // the first name seen of each bucket, until a second one shows
    QSet<QString> bucketsOfManyNames;
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row &r = m_rows.at(row);
        const QString &bucket = r.candidate ? nameBucket(r) : QString();
        if (bucket.isEmpty())
            continue;
        const auto first = firstOfBucket.constFind(bucket);
        if (first == firstOfBucket.cend()) {
            firstOfBucket.insert(bucket, row);
            firstOfName.insert(r.name, row);
            nameOfBucket.insert(bucket, r.name);
            continue;
        }
        groups.join(*first, row);
        const auto sameName = firstOfName.constFind(r.name);
        if (sameName != firstOfName.cend()) {
            groups.addReason(*sameName, Match::NameMatch);
            groups.addReason(row, Match::NameMatch);
        } else {
            firstOfName.insert(r.name, row);
        }
        if (nameOfBucket.value(bucket) != r.name)
            bucketsOfManyNames.insert(bucket);
    }
    if (!bucketsOfManyNames.isEmpty()) {
        for (int row = 0; row < m_rows.size(); ++row) {
            const Row &r = m_rows.at(row);
            if (r.candidate && bucketsOfManyNames.contains(nameBucket(r)))
                groups.addReason(row, Match::NormalizedNameMatch);
        }
    }
    forEachCandidate(Keys::AllButNames, [&](int row, int other) {
        const QList<Match::MatchReason> found = reasons(row, other);
        if (found.isEmpty())
            return;
        groups.join(row, other);
        groups.addReasons(row, found);
        groups.addReasons(other, found);
    });
    return groups.groups(m_model);
}

QList<Match> RuleMatcher::matchesOf(int row) const
{
    QList<Match> matches;
    std::array<QSet<QString>, KeyKinds> mine;
    forEachKey(row, Keys::All, [&](KeyKind kind, const QString &key) { mine[kind].insert(key); });
    for (int other = 0; other < m_rows.size(); ++other) {
        bool shares = false;
        if (other != row)
            forEachKey(other, Keys::All, [&](KeyKind kind, const QString &key) { shares = shares || mine[kind].contains(key); });
        if (!shares)
            continue;
        const QList<Match::MatchReason> found = reasons(row, other);
        if (!found.isEmpty())
            matches.append(makeMatch(found, row, other));
    }
    return matches;
}

} // namespace Amicor
