// SPDX-License-Identifier: LGPL-2.1-or-later
#include "rulematcher_p.h"

#include "matchgroups_p.h"
#include "matchkeys_p.h"
#include "matchnicknames_p.h"
#include "personsmodel.h"

#include <QtConcurrent/QtConcurrentMap>

#include <QtCore/QSet>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <numeric>
#include <tuple>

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
static bool runContains(const QList<int> &keys, const Run &run, int key)
{
    return std::find(keys.cbegin() + run.begin, keys.cbegin() + run.end, key) != keys.cbegin() + run.end;
}

int RuleMatcher::KeyIds::idOf(const QString &key)
{
    // Stored one up, so that a new entry's 0 says it has no id yet.
    int &slot = m_ids[key];
    if (slot == 0)
        slot = int(m_ids.size());
    return slot - 1;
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
    const bool emails = m_rules.testFlag(DuplicatesFinder::EmailRule);
    const bool nameKeys = phones || nicknames || m_rules.testFlag(DuplicatesFinder::NormalizedNameRule);

    // What the rows hold is read here, where the model lives; their keys are made on the
    // pool. Every row's names, addresses and numbers, row after row.
    QStringList names(rows); // as written; empty for no name
    QStringList addresses;
    QList<int> addressesBegin(rows + 1, 0);
    QStringList numbers;
    QList<int> numbersBegin(rows + 1, 0);
    addresses.reserve(emails ? rows * 2 : 0);
    numbers.reserve(phones ? rows * 2 : 0);
    for (int row = 0; row < rows; ++row) {
        addressesBegin[row + 1] = addressesBegin.at(row);
        numbersBegin[row + 1] = numbersBegin.at(row);
        const QModelIndex index = model->index(row, 0);
        if (model->rowCount(index) >= s_maxContacts)
            continue;
        const auto contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        if (!contact)
            continue;
        m_rows[row].candidate = true;
        names[row] = contact->propertyValue(AbstractContact::NameProperty).toString();
        if (emails) {
            addresses.append(valuesOf(contact, AbstractContact::AllEmailsProperty, AbstractContact::EmailProperty));
            addressesBegin[row + 1] = int(addresses.size());
        }
        if (phones) {
            numbers.append(valuesOf(contact, AbstractContact::AllPhoneNumbersProperty, AbstractContact::PhoneNumberProperty));
            numbersBegin[row + 1] = int(numbers.size());
        }
    }

    QStringList nameKeyOfRow(rows);
    QList<MatchKeys::NameParts> partsOfRow(nicknames || phones ? rows : 0);
    QStringList emailKeys(addresses.size());
    QList<bool> roleAddress(addresses.size());
    QList<MatchKeys::PhoneTail> tails(numbers.size());
    {
        // Each row's keys go into their own places, through pointers: no list detaches.
        QString *name = names.data();
        QString *nameKey = nameKeyOfRow.data();
        MatchKeys::NameParts *parts = partsOfRow.data();
        QString *emailKey = emailKeys.data();
        bool *role = roleAddress.data();
        MatchKeys::PhoneTail *tail = tails.data();
        constexpr int chunk = 1024;
        QList<int> starts;
        for (int start = 0; start < rows; start += chunk)
            starts.append(start);
        QtConcurrent::blockingMap(starts, [&](int start) {
            for (int row = start; row < std::min(start + chunk, rows); ++row) {
                // A name of blanks names no one, under any rule of this search.
                if (name[row].trimmed().isEmpty()) {
                    name[row].clear();
                } else {
                    if (nameKeys)
                        nameKey[row] = MatchKeys::nameKey(name[row]);
                    if (nicknames || phones)
                        parts[row] = MatchKeys::nameParts(name[row]);
                }
                for (int i = addressesBegin.at(row); i < addressesBegin.at(row + 1); ++i) {
                    emailKey[i] = MatchKeys::emailKey(addresses.at(i), localPart);
                    role[i] = !emailKey[i].isEmpty() && MatchKeys::isRoleAddress(emailKey[i]);
                }
                for (int i = numbersBegin.at(row); i < numbersBegin.at(row + 1); ++i)
                    tail[i] = MatchKeys::phoneTail(numbers.at(i));
            }
        });
    }
    const QList<int> nameIds = MatchKeys::ids(names, &m_nameCount);
    const QList<int> nameKeyIds = MatchKeys::ids(nameKeyOfRow, &m_nameKeyCount);
    int emailCount = 0;
    const QList<int> emailIds = MatchKeys::ids(emailKeys, &emailCount);
    m_roleEmails.fill(false, emailCount);
    m_emails.reserve(addresses.size());

    KeyIds nicknameLines;
    struct TailHolders {
        int rows = 0;
        int lastRow = -1;
        quint64 fingerprint = 0;
        bool oneForm = true; // every holder wrote it alike
    };
    QHash<quint64, TailHolders> holdersOfTail;
    holdersOfTail.reserve(numbers.size());
    QHash<int, QString> parsedKeys; // numbers with letters, parsed already, by their place in numbers
    for (int row = 0; row < rows; ++row) {
        Row &r = m_rows[row];
        r.name = nameIds.at(row);
        r.nameKey = nameKeyIds.at(row);
        if (nicknames && r.name >= 0)
            r.parts = partsOfRow.at(row);
        r.nicknames.begin = r.nicknames.end = int(m_nicknames.size());
        if (nicknames && !r.parts.anyone && r.parts.given != r.parts.family) {
            for (int line : MatchNicknames::instance().linesOf(r.parts.given)) {
                m_nicknames.append(nicknameLines.idOf(QString::number(line) + QLatin1Char('|') + r.parts.family));
                ++r.nicknames.end;
            }
        }
        r.emails.begin = r.emails.end = int(m_emails.size());
        for (int i = addressesBegin.at(row); i < addressesBegin.at(row + 1); ++i) {
            const int id = emailIds.at(i);
            if (id < 0 || runContains(m_emails, r.emails, id))
                continue;
            m_roleEmails[id] = roleAddress.at(i);
            m_emails.append(id);
            ++r.emails.end;
        }
        for (int i = numbersBegin.at(row); i < numbersBegin.at(row + 1); ++i) {
            MatchKeys::PhoneTail &tail = tails[i];
            bool parsed = false;
            if (tail.tail == 0) {
                // Only the parser reads a number with letters; its key then gives the
                // tail that the other ways of writing the number share. A number that
                // doesn't parse keeps the tail 0: no number.
                const QString key = MatchKeys::phoneKey(numbers.at(i), m_region);
                if (key.isEmpty())
                    continue;
                parsedKeys.insert(i, key);
                tail = MatchKeys::phoneTail(key);
                parsed = true;
            }
            TailHolders &holders = holdersOfTail[tail.tail];
            if (holders.rows == 0)
                holders.fingerprint = tail.fingerprint;
            holders.oneForm = holders.oneForm && !parsed && holders.fingerprint == tail.fingerprint;
            if (holders.lastRow != row) {
                holders.lastRow = row;
                ++holders.rows;
            }
        }
    }
    m_nicknameCount = nicknameLines.size();
    if (!phones)
        return;
    // Parsing is by far the dearest step. Only numbers whose tail another row shares can
    // match, and of those, numbers written alike by all are one number without parsing:
    // their digits are their key.
    const auto needsParsing = [&](int i) {
        const MatchKeys::PhoneTail &tail = tails.at(i);
        if (tail.tail == 0)
            return false;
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
    // Every number that another row's may be gets its key; the others none.
    QList<int> numberPlaces(numbers.size());
    std::iota(numberPlaces.begin(), numberPlaces.end(), 0);
    QtConcurrent::blockingMap(numberPlaces, [&](int i) {
        const MatchKeys::PhoneTail &tail = tails.at(i);
        const auto holders = tail.tail == 0 ? holdersOfTail.cend() : holdersOfTail.constFind(tail.tail);
        const auto parsed = parsedKeys.constFind(i);
        if (holders == holdersOfTail.cend() || holders->rows < 2)
            poolKey[i].clear();
        else if (parsed != parsedKeys.cend())
            poolKey[i] = *parsed;
        else if (holders->oneForm && tail.digits >= 8)
            poolKey[i] = QStringLiteral("=%1").arg(tail.fingerprint, 0, 16);
    });
    int phoneCount = 0;
    const QList<int> phoneIds = MatchKeys::ids(poolKeys, &phoneCount);
    m_crowdedPhones.fill(false, phoneCount);
    m_conflictedPhones.fill(false, phoneCount);

    QList<QList<int>> namedHolders(phoneCount); // of each number, the rows of a name that hold it
    for (int row = 0; row < rows; ++row) {
        Row &r = m_rows[row];
        r.phones.begin = r.phones.end = int(m_phones.size());
        for (int i = numbersBegin.at(row); i < numbersBegin.at(row + 1); ++i) {
            const int id = phoneIds.at(i);
            if (id < 0 || runContains(m_phones, r.phones, id))
                continue;
            m_phones.append(id);
            if (r.phones.end++ == r.phones.begin && !nicknames && r.name >= 0)
                r.parts = partsOfRow.at(row);
            if (r.parts.anyone || m_crowdedPhones.at(id))
                continue;
            // A number that persons of incompatible names hold is a family's or a firm's.
            QList<int> &named = namedHolders[id];
            if (named.size() >= s_maxPhoneHolders) {
                m_crowdedPhones[id] = true;
                continue;
            }
            if (!m_conflictedPhones.at(id)) {
                const bool conflict = std::any_of(named.cbegin(), named.cend(), [&](int other) { return !compatible(r, m_rows.at(other)); });
                if (conflict)
                    m_conflictedPhones[id] = true;
            }
            named.append(row);
        }
    }
}

bool RuleMatcher::compatible(const Row &a, const Row &b) const
{
    if (a.parts.anyone || b.parts.anyone || (a.nameKey >= 0 && a.nameKey == b.nameKey))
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

int RuleMatcher::nameBucket(const Row &r) const
{
    if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule))
        return r.nameKey;
    return m_rules.testFlag(DuplicatesFinder::NameRule) ? r.name : -1;
}

// A weak key and the name bucket in one number.
static quint64 weakKey(int key, int bucket)
{
    return quint64(quint32(key)) << 32 | quint32(bucket);
}

template<typename Fn>
void RuleMatcher::forEachKey(int row, Keys keys, Fn fn) const
{
    const Row &r = m_rows.at(row);
    if (!r.candidate)
        return;
    // Equal names are equal normalised too: one index of names is enough then.
    const int bucket = nameBucket(r);
    if (keys == Keys::All && bucket >= 0)
        fn(m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) ? NormalizedName : ExactName, quint64(bucket));
    // Weak evidence adds its reason to a pair of one name; groups() joins those without
    // listing their pairs, so it meets them under the weak key and the name together.
    const bool weakWithName = keys == Keys::PairEvidence && bucket >= 0;
    for (int i = r.emails.begin; i < r.emails.end; ++i) {
        const int email = m_emails.at(i);
        if (!m_roleEmails.at(email)) {
            if (keys == Keys::All)
                fn(Email, quint64(email));
        } else if (weakWithName) {
            fn(NamedRoleEmail, weakKey(email, bucket));
        }
    }
    for (int i = r.phones.begin; i < r.phones.end; ++i) {
        const int phone = m_phones.at(i);
        if (!m_crowdedPhones.at(phone))
            fn(Phone, quint64(phone));
        else if (weakWithName)
            fn(NamedWeakPhone, weakKey(phone, bucket));
    }
    for (int i = r.nicknames.begin; i < r.nicknames.end; ++i)
        fn(Nickname, quint64(m_nicknames.at(i)));
}

QList<Match::MatchReason> RuleMatcher::reasons(int row, int other) const
{
    const Row &a = m_rows.at(row);
    const Row &b = m_rows.at(other);
    QList<Match::MatchReason> found;
    bool strong = false;
    const bool byName = m_rules & (DuplicatesFinder::NameRule | DuplicatesFinder::NormalizedNameRule);
    if (byName && a.name >= 0 && a.name == b.name) {
        found.append(Match::NameMatch);
    } else if (m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) && a.nameKey >= 0 && a.nameKey == b.nameKey) {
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
        strong = strong || !m_roleEmails.at(m_emails.at(i));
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
        const int key = m_phones.at(i);
        if (!runContains(m_phones, b.phones, key))
            continue;
        sharedPhone = true;
        if (phoneCounts || m_crowdedPhones.at(key))
            continue;
        if (maybeOne < 0)
            maybeOne = compatible(a, b) ? 1 : 0;
        phoneCounts = maybeOne == 1 && (!m_conflictedPhones.at(key) || !(a.parts.vague() || b.parts.vague()));
    }
    if (sharedPhone) {
        found.append(Match::PhoneMatch);
        if (phoneCounts && !named && !a.parts.anyone && !b.parts.anyone)
            found.append(Match::CompatibleNamesMatch);
    }
    return strong || phoneCounts ? found : QList<Match::MatchReason>();
}

// Persistent indexes let the match follow its two persons when rows move later, but they are made
// from row numbers and so need the model as it was read.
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
    // Keys of most kinds are ids from 0: their latest links are a table; weak keys are pairs.
    std::array<QList<int>, NamedRoleEmail> latestOfId;
    latestOfId[ExactName].fill(-1, keys == Keys::All ? m_nameCount : 0);
    latestOfId[NormalizedName].fill(-1, keys == Keys::All ? m_nameKeyCount : 0);
    latestOfId[Email].fill(-1, m_roleEmails.size());
    latestOfId[Phone].fill(-1, m_crowdedPhones.size());
    latestOfId[Nickname].fill(-1, m_nicknameCount);
    std::array<QHash<quint64, int>, KeyKinds - NamedRoleEmail> latestOfWeakKey;
    const auto latestOfWeak = [&latestOfWeakKey](KeyKind kind, quint64 key) -> int & {
        QHash<quint64, int> &latest = latestOfWeakKey[kind - NamedRoleEmail];
        auto found = latest.find(key);
        if (found == latest.end())
            found = latest.insert(key, -1);
        return found.value();
    };
    QList<int> candidates;
    for (int row = 0; row < m_rows.size(); ++row) {
        candidates.clear();
        forEachKey(row, keys, [&](KeyKind kind, quint64 key) {
            int &latest = kind < NamedRoleEmail ? latestOfId[kind][qsizetype(key)] : latestOfWeak(kind, key);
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

// Every two rows of one name match: joins them without listing their pairs. A row has
// NameMatch when another has its very name, NormalizedNameMatch when another writes it otherwise.
void RuleMatcher::joinNames(MatchGroups &groups) const
{
    const int buckets = m_rules.testFlag(DuplicatesFinder::NormalizedNameRule) ? m_nameKeyCount
        : m_rules.testFlag(DuplicatesFinder::NameRule)                         ? m_nameCount
                                                                               : 0;
    if (buckets == 0)
        return;
    QList<int> firstOfBucket(buckets, -1);
    QList<int> firstOfName(m_nameCount, -1);
    QList<int> nameOfBucket(buckets, -1); // the first name seen of each bucket
    QList<bool> bucketOfManyNames(buckets, false);
    bool manyNames = false;
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row &r = m_rows.at(row);
        const int bucket = r.candidate ? nameBucket(r) : -1;
        if (bucket < 0)
            continue;
        int &first = firstOfBucket[bucket];
        if (first < 0) {
            first = row;
            firstOfName[r.name] = row;
            nameOfBucket[bucket] = r.name;
            continue;
        }
        groups.join(first, row);
        int &sameName = firstOfName[r.name];
        if (sameName >= 0) {
            groups.addReason(sameName, Match::NameMatch);
            groups.addReason(row, Match::NameMatch);
        } else {
            sameName = row;
        }
        if (nameOfBucket.at(bucket) != r.name)
            manyNames = bucketOfManyNames[bucket] = true;
    }
    if (!manyNames)
        return;
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row &r = m_rows.at(row);
        const int bucket = r.candidate ? nameBucket(r) : -1;
        if (bucket >= 0 && bucketOfManyNames.at(bucket))
            groups.addReason(row, Match::NormalizedNameMatch);
    }
}

/*
    Every two holders of an address that is not a role's match, whatever else they share:
    joins them without listing their pairs. Of the reasons a pair would give, those of
    names and of shared numbers are found among the address's holders; the reasons that
    need the pair judged (nicknames, compatible names) come from a key of those, which
    forEachCandidate() proposes.
*/
void RuleMatcher::joinEmails(MatchGroups &groups) const
{
    if (m_emails.isEmpty())
        return;
    // The holders of each address, ascending, from holdersBegin[address].
    const int addresses = int(m_roleEmails.size());
    QList<int> holdersBegin(addresses + 1, 0);
    for (int email : m_emails)
        ++holdersBegin[email + 1];
    std::partial_sum(holdersBegin.cbegin(), holdersBegin.cend(), holdersBegin.begin());
    QList<int> holders(m_emails.size());
    QList<int> next = holdersBegin;
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row &r = m_rows.at(row);
        for (int i = r.emails.begin; i < r.emails.end; ++i)
            holders[next[m_emails.at(i)]++] = row;
    }

    const bool byName = m_rules & (DuplicatesFinder::NameRule | DuplicatesFinder::NormalizedNameRule);
    const bool byNameKey = m_rules.testFlag(DuplicatesFinder::NormalizedNameRule);
    // What the holders of one address hold, as (value, detail, row): sorted, each run of
    // one value held by two rows or more gives its rows \a reason; with \a distinctDetails,
    // only a run of at least two details (names that differ, of one name key).
    struct Held {
        int value;
        int detail;
        int row;
        bool operator<(const Held &other) const
        {
            return std::tie(value, detail, row) < std::tie(other.value, other.detail, other.row);
        }
    };
    QVarLengthArray<Held, 32> held;
    const auto addToRuns = [&](Match::MatchReason reason, bool distinctDetails) {
        std::sort(held.begin(), held.end());
        for (auto run = held.cbegin(); run != held.cend();) {
            const auto end = std::find_if(run, held.cend(), [&](const Held &h) { return h.value != run->value; });
            if (end - run >= 2 && (!distinctDetails || run->detail != (end - 1)->detail)) {
                for (auto h = run; h != end; ++h)
                    groups.addReason(h->row, reason);
            }
            run = end;
        }
        held.clear();
    };
    for (int email = 0; email < addresses; ++email) {
        const int begin = holdersBegin.at(email);
        const int end = holdersBegin.at(email + 1);
        if (end - begin < 2 || m_roleEmails.at(email))
            continue;
        for (int i = begin; i < end; ++i) {
            groups.join(holders.at(begin), holders.at(i));
            groups.addReason(holders.at(i), Match::EmailMatch);
        }
        if (byName) {
            for (int i = begin; i < end; ++i) {
                const Row &r = m_rows.at(holders.at(i));
                if (r.name >= 0)
                    held.append({r.name, 0, holders.at(i)});
            }
            addToRuns(Match::NameMatch, false);
        }
        if (byNameKey) {
            for (int i = begin; i < end; ++i) {
                const Row &r = m_rows.at(holders.at(i));
                if (r.nameKey >= 0)
                    held.append({r.nameKey, r.name, holders.at(i)});
            }
            addToRuns(Match::NormalizedNameMatch, true);
        }
        for (int i = begin; i < end; ++i) {
            const Row &r = m_rows.at(holders.at(i));
            for (int p = r.phones.begin; p < r.phones.end; ++p)
                held.append({m_phones.at(p), 0, holders.at(i)});
        }
        addToRuns(Match::PhoneMatch, false);
    }
}

QList<DuplicatesFinder::Group> RuleMatcher::groups() const
{
    MatchGroups groups(int(m_rows.size()));
    joinNames(groups);
    joinEmails(groups);
    forEachCandidate(Keys::PairEvidence, [&](int row, int other) {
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
    std::array<QSet<quint64>, KeyKinds> mine;
    forEachKey(row, Keys::All, [&](KeyKind kind, quint64 key) { mine[kind].insert(key); });
    for (int other = 0; other < m_rows.size(); ++other) {
        bool shares = false;
        if (other != row)
            forEachKey(other, Keys::All, [&](KeyKind kind, quint64 key) { shares = shares || mine[kind].contains(key); });
        if (!shares)
            continue;
        const QList<Match::MatchReason> found = reasons(row, other);
        if (!found.isEmpty())
            matches.append(makeMatch(found, row, other));
    }
    return matches;
}

} // namespace Amicor
