// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardfile.h"

#include <vcardconverter.h>

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <new>

namespace
{
// What the fallback key is made of: the card's name as written, else how it is reached.
QString fallbackBase(const VxContacts::Addressee &entry)
{
    QString base = entry.realName();
    if (base.isEmpty())
        base = QString(entry.givenName() + QLatin1Char(' ') + entry.familyName()).trimmed();
    if (base.isEmpty())
        base = entry.preferredEmail();
    if (base.isEmpty() && !entry.phoneNumbers().isEmpty())
        base = entry.phoneNumbers().constFirst().number();
    if (base.isEmpty())
        base = QStringLiteral("card");
    return base;
}

// Percent-encoded, so that a key never holds the '#' and '/' that locate it in a URI.
QString encodedKey(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "@:!$&'()*+,;="));
}
} // namespace

std::optional<QList<VCardFile::Card>> VCardFile::cards(const QByteArray &content)
{
    try {
        return keyedCards(content);
    } catch (const std::bad_alloc &) {
        qWarning() << "not enough memory to read the cards of" << content.size() << "bytes";
        return std::nullopt;
    }
}

QList<VCardFile::Card> VCardFile::keyedCards(const QByteArray &content)
{
    QList<Card> cards;
    for (VxContacts::VCardConverter::Card &parsed : VxContacts::VCardConverter().parseCards(content)) {
        if (!parsed.entry.isEmpty())
            cards.append({QString(), std::move(parsed.entry), parsed.begin, parsed.end});
    }
    if (cards.size() < 2)
        return cards;

    QHash<QString, int> uidCount;
    for (const Card &card : std::as_const(cards)) {
        if (!card.entry.uid().isEmpty())
            ++uidCount[card.entry.uid()];
    }
    // A unique UID is the key; the others take the fallback, numbered where it repeats.
    QSet<QString> taken;
    QList<qsizetype> withoutUid;
    for (qsizetype i = 1; i < cards.size(); ++i) {
        const QString uid = cards.at(i).entry.uid();
        if (uidCount.value(uid) == 1) {
            cards[i].key = uidKey(uid);
            taken.insert(cards.at(i).key);
        } else {
            withoutUid.append(i);
        }
    }
    for (const qsizetype i : std::as_const(withoutUid))
        cards[i].key = freeKey(fallbackKey(cards.at(i).entry), taken);
    return cards;
}

QString VCardFile::uidKey(const QString &uid)
{
    return encodedKey(uid);
}

QString VCardFile::fallbackKey(const VxContacts::Addressee &entry)
{
    return encodedKey(fallbackBase(entry));
}

QString VCardFile::freeKey(const QString &base, QSet<QString> &taken)
{
    QString key = base;
    for (int n = 2; taken.contains(key); ++n)
        key = base + QLatin1Char('-') + QString::number(n);
    taken.insert(key);
    return key;
}

QByteArray VCardFile::replaced(const QByteArray &content, const QList<Card> &cards, qsizetype index,
                               const QByteArray &text)
{
    const Card &card = cards.at(index);
    QByteArray result = content.left(card.begin) + text;
    // The next card must still begin on a line of its own.
    if (!text.isEmpty() && !text.endsWith('\n') && card.end < content.size())
        result += "\r\n";
    return result + content.mid(card.end);
}
