// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcardkeys.h"

#include "amicorvcard.h"

#include <QtCore/QDataStream>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

#include <algorithm>

namespace
{
constexpr quint32 fileMagic = 0x414d434b; // "AMCK"
constexpr quint32 fileVersion = 1;

// Below this, two cards share too little to be called the same: one word of a name.
constexpr int minimumLikeness = 2;

// FNV-1a: the same in every process and on every machine, unlike qHash, whose seed is
// drawn per process. \a kind keeps a phone number from hashing as a name that reads alike.
quint64 stableHash(char kind, const QString &text)
{
    quint64 hash = 0xcbf29ce484222325ull;
    const auto add = [&hash](uchar byte) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    };
    add(uchar(kind));
    for (const char byte : text.toUtf8())
        add(uchar(byte));
    return hash;
}

quint64 textHash(char kind, const QString &text)
{
    const QString normal = text.simplified().toCaseFolded();
    return normal.isEmpty() ? 0 : stableHash(kind, normal);
}

// The same number written as "030 1234567" and "+49 30 1234567" ends in the same digits.
QString phoneDigits(const QString &number)
{
    QString digits;
    for (const QChar c : number) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits.right(8);
}

int sharedCount(const QList<quint64> &a, const QList<quint64> &b)
{
    int shared = 0;
    for (const quint64 value : a)
        shared += b.contains(value) ? 1 : 0;
    return shared;
}

} // namespace

// Found by argument-dependent lookup from QDataStream's container operators.
static QDataStream &operator<<(QDataStream &out, const VCardCardKeys::KeyedCard &card)
{
    const VCardCardKeys::Fingerprint &print = card.fingerprint;
    return out << card.key << print.uid << print.formattedName << print.name << print.phones << print.emails
               << print.nameWords;
}

static QDataStream &operator>>(QDataStream &in, VCardCardKeys::KeyedCard &card)
{
    VCardCardKeys::Fingerprint &print = card.fingerprint;
    return in >> card.key >> print.uid >> print.formattedName >> print.name >> print.phones >> print.emails
        >> print.nameWords;
}

VCardCardKeys::Fingerprint VCardCardKeys::Fingerprint::of(const VxContacts::Addressee &entry)
{
    Fingerprint print;
    print.uid = entry.uid().isEmpty() ? 0 : stableHash('u', entry.uid());
    print.formattedName = textHash('f', entry.realName());
    print.name = textHash('n', entry.familyName() + QLatin1Char(';') + entry.givenName());
    if (print.name == textHash('n', QStringLiteral(";")))
        print.name = 0;
    for (const VxContacts::PhoneNumber &number : entry.phoneNumbers()) {
        const QString digits = phoneDigits(number.number());
        if (!digits.isEmpty())
            print.phones.append(stableHash('p', digits));
    }
    for (const QString &email : entry.emails()) {
        if (const quint64 hash = textHash('e', email))
            print.emails.append(hash);
    }
    const QString name = entry.realName().isEmpty() ? entry.givenName() + QLatin1Char(' ') + entry.familyName()
                                                    : entry.realName();
    for (const QString &word : name.toCaseFolded().split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts)) {
        const quint64 hash = stableHash('w', word);
        if (!print.nameWords.contains(hash))
            print.nameWords.append(hash);
    }
    return print;
}

bool VCardCardKeys::Fingerprint::operator==(const Fingerprint &other) const
{
    return uid == other.uid && formattedName == other.formattedName && name == other.name && phones == other.phones
        && emails == other.emails && nameWords == other.nameWords;
}

int VCardCardKeys::Fingerprint::likeness(const Fingerprint &other) const
{
    // A card whose UID changed is another card, whatever else it shares; a UID that
    // came or went (an exporter that learnt UIDs) tells nothing.
    if (uid && other.uid && uid != other.uid)
        return 0;
    int score = (uid && uid == other.uid) ? 10 : 0;
    score += (formattedName && formattedName == other.formattedName) ? 3 : 0;
    score += (name && name == other.name) ? 3 : 0;
    score += 2 * (sharedCount(phones, other.phones) + sharedCount(emails, other.emails));
    score += sharedCount(nameWords, other.nameWords);
    return score;
}

VCardCardKeys &VCardCardKeys::instance()
{
    static VCardCardKeys keys;
    return keys;
}

VCardCardKeys::VCardCardKeys()
    : m_root(AmicorVCard::vcardsLocation())
{
    m_file = m_root + QLatin1String("/.amicor-cardkeys");
    if (!load(m_files))
        m_files.clear();
}

QString VCardCardKeys::relative(const QString &path) const
{
    if (path.size() > m_root.size() && path.startsWith(m_root) && path.at(m_root.size()) == QLatin1Char('/'))
        return path.mid(m_root.size() + 1);
    return path;
}

bool VCardCardKeys::changedOnDisk() const
{
    const QFileInfo info(m_file);
    return info.exists() ? (info.lastModified() != m_stamp || info.size() != m_size) : m_size >= 0;
}

bool VCardCardKeys::load(QHash<QString, QList<KeyedCard>> &files)
{
    QFile file(m_file);
    const QFileInfo info(m_file);
    m_stamp = info.lastModified();
    m_size = info.exists() ? info.size() : -1;
    if (!file.open(QIODevice::ReadOnly))
        return false; // none yet: every file is keyed as it always was
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    QString root;
    in >> magic >> version >> root;
    if (magic != fileMagic || version != fileVersion) {
        qWarning() << "ignoring the card keys of another format:" << m_file;
        return false;
    }
    QHash<QString, QList<KeyedCard>> read;
    in >> read;
    if (in.status() != QDataStream::Ok) {
        qWarning() << "ignoring damaged card keys:" << m_file;
        return false;
    }
    files = std::move(read);
    return true;
}

void VCardCardKeys::refresh()
{
    if (!changedOnDisk())
        return;
    // A file removed (with the folder it was in) takes what it told along.
    QHash<QString, QList<KeyedCard>> disk;
    if (!load(disk) && QFileInfo::exists(m_file))
        return;
    // What this process keyed but did not save yet stays: it read those files later.
    for (const QString &path : std::as_const(m_changed)) {
        const auto own = m_files.constFind(path);
        if (own == m_files.cend())
            disk.remove(path);
        else
            disk.insert(path, *own);
    }
    m_files = std::move(disk);
}

void VCardCardKeys::save()
{
    if (m_changed.isEmpty())
        return;
    refresh();
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "can't keep the card keys in" << m_file << file.errorString();
        return;
    }
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << fileMagic << fileVersion << m_root << m_files;
    if (!file.commit()) {
        qDebug() << "can't keep the card keys in" << m_file << file.errorString();
        return;
    }
    const QFileInfo info(m_file);
    m_stamp = info.lastModified();
    m_size = info.size();
    m_changed.clear();
}

void VCardCardKeys::beginScan()
{
    refresh();
    m_seen.clear();
    m_scanning = true;
}

void VCardCardKeys::endScan()
{
    m_scanning = false;
    const QList<QString> known = m_files.keys();
    for (const QString &path : known) {
        if (!m_seen.contains(path)) {
            m_files.remove(path);
            m_changed.insert(path);
        }
    }
    m_seen.clear();
    save();
}

QList<VCardCardKeys::KeyedCard> VCardCardKeys::before(const QString &relativePath, const VxContacts::Addressee *onlyCard) const
{
    const auto known = m_files.constFind(relativePath);
    if (known != m_files.cend())
        return *known;
    if (onlyCard)
        return {{QString(), Fingerprint::of(*onlyCard)}};
    return {};
}

QStringList VCardCardKeys::keyCards(const QString &path, QList<VCardFile::Card> &cards, const VxContacts::Addressee *onlyCard)
{
    // A file of one card that keeps the file's URI, in a folder with no file of several
    // kept: nothing to match, nothing to remember (the common case, once per file at a start).
    const bool single = cards.size() < 2 && (cards.isEmpty() || cards.constFirst().key.isEmpty());
    if (single && m_files.isEmpty())
        return {};
    const QString relativePath = relative(path);
    // A file of one card keeps the file's URI for it, whatever it became, as it always
    // did; one that gains cards gives it to the card that was its only one.
    const QList<KeyedCard> previous = before(relativePath, cards.size() > 1 ? onlyCard : nullptr);
    QStringList warnings;
    const QStringList keys = assign(previous, cards, &warnings, path);
    for (qsizetype i = 0; i < cards.size(); ++i)
        cards[i].key = keys.at(i);
    // A file of one card that kept the file's URI is keyed alike by every version: not
    // kept, which saves a record per file in folders of one card per file (and, on the
    // monitor's thread, the fingerprint of each).
    const bool plain = cards.size() < 2 && (cards.isEmpty() || cards.constFirst().key.isEmpty());
    // Only the files kept matter to endScan(): a plain one is not (any more).
    if (m_scanning && !plain)
        m_seen.insert(relativePath);
    QList<KeyedCard> now;
    if (!plain) {
        now.reserve(cards.size());
        for (const VCardFile::Card &card : std::as_const(cards))
            now.append({card.key, Fingerprint::of(card.entry)});
    }
    const auto known = m_files.find(relativePath);
    if (plain) {
        if (known != m_files.end()) {
            m_files.erase(known);
            m_changed.insert(relativePath);
        }
    } else if (known == m_files.end() || !std::equal(known->cbegin(), known->cend(), now.cbegin(), now.cend(),
                                                     [](const KeyedCard &a, const KeyedCard &b) {
                                                         return a.key == b.key && a.fingerprint == b.fingerprint;
                                                     })) {
        m_files.insert(relativePath, now);
        m_changed.insert(relativePath);
    }
    return warnings;
}

void VCardCardKeys::keepKeys(const QString &path)
{
    // Only the files kept matter to endScan(); most folders keep none.
    if (!m_scanning || m_files.isEmpty())
        return;
    const QString relativePath = relative(path);
    if (m_files.contains(relativePath))
        m_seen.insert(relativePath);
}

qsizetype VCardCardKeys::indexOf(const QString &path, const QList<VCardFile::Card> &cards, const QString &key)
{
    return keysOf(path, cards).indexOf(key);
}

QStringList VCardCardKeys::keysOf(const QString &path, const QList<VCardFile::Card> &cards)
{
    refresh();
    return assign(before(relative(path), nullptr), cards, nullptr, path);
}

void VCardCardKeys::noteWritten(const QString &path, const QString &key, const VxContacts::Addressee &entry)
{
    const QString relativePath = relative(path);
    const auto known = m_files.find(relativePath);
    if (known == m_files.end())
        return;
    for (KeyedCard &card : *known) {
        if (card.key == key) {
            card.fingerprint = Fingerprint::of(entry);
            m_changed.insert(relativePath);
            save();
            return;
        }
    }
}

QStringList VCardCardKeys::assign(const QList<KeyedCard> &before, const QList<VCardFile::Card> &cards, QStringList *warnings,
                                  const QString &path)
{
    QStringList keys(cards.size());
    if (before.isEmpty()) {
        for (qsizetype i = 0; i < cards.size(); ++i)
            keys[i] = cards.at(i).key;
        return keys;
    }
    QList<Fingerprint> prints;
    prints.reserve(cards.size());
    for (const VCardFile::Card &card : cards)
        prints.append(Fingerprint::of(card.entry));
    QList<bool> oldTaken(before.size(), false);
    QList<bool> newKeyed(cards.size(), false);
    const auto take = [&](qsizetype card, qsizetype old) {
        keys[card] = before.at(old).key;
        newKeyed[card] = true;
        oldTaken[old] = true;
    };

    // The same UID, where it names one card before and after.
    QHash<quint64, qsizetype> oldByUid;
    QHash<quint64, int> uidUses;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (const quint64 uid = before.at(i).fingerprint.uid) {
            oldByUid.insert(uid, i);
            ++uidUses[uid];
        }
    }
    QHash<quint64, int> newUidUses;
    for (const Fingerprint &print : std::as_const(prints))
        ++newUidUses[print.uid];
    for (qsizetype j = 0; j < cards.size(); ++j) {
        const quint64 uid = prints.at(j).uid;
        if (uid && uidUses.value(uid) == 1 && newUidUses.value(uid) == 1)
            take(j, oldByUid.value(uid));
    }

    // The same fingerprint: unchanged cards, and cards that changed beyond it (a photo).
    // Identical cards are paired in their order, which is all that tells them apart.
    QMultiHash<quint64, qsizetype> oldByName;
    for (qsizetype i = before.size() - 1; i >= 0; --i) {
        if (!oldTaken.at(i))
            oldByName.insert(before.at(i).fingerprint.formattedName ^ before.at(i).fingerprint.name, i);
    }
    QSet<QString> ambiguous;
    for (qsizetype j = 0; j < cards.size(); ++j) {
        if (newKeyed.at(j))
            continue;
        const Fingerprint &print = prints.at(j);
        qsizetype found = -1;
        int identical = 0;
        for (auto it = oldByName.constFind(print.formattedName ^ print.name);
             it != oldByName.cend() && it.key() == (print.formattedName ^ print.name); ++it) {
            if (!oldTaken.at(*it) && before.at(*it).fingerprint == print) {
                ++identical;
                if (found < 0 || *it < found)
                    found = *it;
            }
        }
        if (found < 0)
            continue;
        const qsizetype sameAfter = std::count(prints.cbegin() + j, prints.cend(), print);
        if (identical > sameAfter)
            ambiguous.insert(before.at(found).key);
        take(j, found);
    }

    // The most alike, where that is clear both ways: a renamed card, a new number.
    struct Pair {
        int score;
        qsizetype card;
        qsizetype old;
    };
    QMultiHash<quint64, qsizetype> oldByFeature;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (oldTaken.at(i))
            continue;
        const Fingerprint &print = before.at(i).fingerprint;
        for (const QList<quint64> &features : {print.phones, print.emails, print.nameWords,
                                               QList<quint64>{print.uid, print.formattedName, print.name}}) {
            for (const quint64 feature : features) {
                if (feature)
                    oldByFeature.insert(feature, i);
            }
        }
    }
    QList<Pair> pairs;
    for (qsizetype j = 0; j < cards.size() && !oldByFeature.isEmpty(); ++j) {
        if (newKeyed.at(j))
            continue;
        const Fingerprint &print = prints.at(j);
        QSet<qsizetype> candidates;
        for (const QList<quint64> &features : {print.phones, print.emails, print.nameWords,
                                               QList<quint64>{print.uid, print.formattedName, print.name}}) {
            for (const quint64 feature : features) {
                for (auto it = oldByFeature.constFind(feature); feature && it != oldByFeature.cend() && it.key() == feature; ++it)
                    candidates.insert(*it);
            }
        }
        for (const qsizetype i : std::as_const(candidates)) {
            const int score = print.likeness(before.at(i).fingerprint);
            if (score >= minimumLikeness)
                pairs.append({score, j, i});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
        return a.score != b.score ? a.score > b.score : (a.card != b.card ? a.card < b.card : a.old < b.old);
    });
    QList<bool> unclear(before.size(), false);
    for (qsizetype p = 0; p < pairs.size(); ++p) {
        const Pair &pair = pairs.at(p);
        if (newKeyed.at(pair.card) || oldTaken.at(pair.old) || unclear.at(pair.old))
            continue;
        // Another free card as alike to this one, either way: not guessed.
        bool tie = false;
        for (qsizetype q = p + 1; q < pairs.size() && pairs.at(q).score == pair.score; ++q) {
            const Pair &other = pairs.at(q);
            if ((other.card == pair.card && !oldTaken.at(other.old)) || (other.old == pair.old && !newKeyed.at(other.card)))
                tie = true;
        }
        for (qsizetype q = p - 1; q >= 0 && pairs.at(q).score == pair.score; --q) {
            const Pair &other = pairs.at(q);
            if ((other.card == pair.card && !oldTaken.at(other.old)) || (other.old == pair.old && !newKeyed.at(other.card)))
                tie = true;
        }
        if (tie) {
            unclear[pair.old] = true;
            continue;
        }
        take(pair.card, pair.old);
    }

    // The rest are new cards: keys of their own, never one this file's cards had.
    QSet<QString> taken;
    for (const KeyedCard &card : before)
        taken.insert(card.key);
    QHash<quint64, int> freshUid;
    for (qsizetype j = 0; j < cards.size(); ++j) {
        if (!newKeyed.at(j) && prints.at(j).uid)
            ++freshUid[prints.at(j).uid];
    }
    QStringList fresh;
    for (qsizetype j = 0; j < cards.size(); ++j) {
        if (newKeyed.at(j))
            continue;
        const QString uid = cards.at(j).entry.uid();
        const QString uidKey = VCardFile::uidKey(uid);
        if (!uid.isEmpty() && freshUid.value(prints.at(j).uid) == 1 && !taken.contains(uidKey)) {
            keys[j] = uidKey;
            taken.insert(uidKey);
        } else {
            keys[j] = VCardFile::freeKey(VCardFile::fallbackKey(cards.at(j).entry), taken);
        }
        fresh.append(keys.at(j));
    }

    if (!warnings)
        return keys;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (unclear.at(i)) {
            warnings->append(QStringLiteral("can't tell which card of \"%1\" the card \"%2\" is now; "
                                            "merges and marks of it stay as they were")
                                 .arg(path, before.at(i).key));
        } else if (!oldTaken.at(i) && !fresh.isEmpty()) {
            // Gone while others came: perhaps edited beyond recognition, the user should know.
            warnings->append(QStringLiteral("the card \"%2\" of \"%1\" is like none of the cards it holds now (new: \"%3\"); "
                                            "merges and marks of it stay as they were")
                                 .arg(path, before.at(i).key, fresh.join(QLatin1String("\", \""))));
        }
    }
    for (const QString &key : std::as_const(ambiguous)) {
        warnings->append(QStringLiteral("can't tell the identical cards \"%2\" of \"%1\" apart; the first kept its key")
                             .arg(path, key));
    }
    return keys;
}
