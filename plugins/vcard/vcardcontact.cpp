// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontact.h"

#include "amicorvcard.h"
#include "vcardcardkeys.h"
#include "vcardfile.h"
#include "vcardfolderfile.h"

#include <vcardconverter.h>
#include <vxtranslatabletext.h>

#include <QtCore/QMutex>
#include <QtGui/QImage>

using Amicor::AbstractContact;

namespace
{
// The process's card keys are one table, and a card is read on any thread (a reader of
// the whole book reads its cards on the pool): the contacts look them up one at a time.
QMutex s_cardKeysLock;

// The keys of \a cards, the content of \a filePath, in their order.
QStringList keysOf(const QString &filePath, const QList<VCardFile::Card> &cards)
{
    QMutexLocker locker(&s_cardKeysLock);
    VCardCardKeys &keys = VCardCardKeys::instance();
    // A file of one card holds the card of the file's URI unless its keys are kept, as
    // the monitor keys it: no look-up, and no look at the keys' file, for each card.
    if (cards.size() == 1 && !keys.keeps(filePath))
        return {QString()};
    return keys.keysOf(filePath, cards);
}

// A file's cards with their keys.
struct KeyedFile {
    QString path;
    QByteArray content;
    QList<VCardFile::Card> cards;
    QStringList keys;
};

/*
    The file of several cards that this thread read last: a reader of every card reads
    such a file once for each of its cards, and it is parsed and keyed once while its
    content stays the same. One file a thread, and none beyond this size.
*/
thread_local KeyedFile t_lastFile;
constexpr qsizetype s_lastFileLimit = qsizetype(16) << 20;
} // namespace

// Serves one card's properties from the parsed entry in memory and writes edits to the card's file
// on disk. Reads go through propertyValue(), which leaves the display name to name() and the
// number format to shownNumber(). Writes go through setPropertyValue(), which reads and parses the
// file afresh and finds its card by m_cardKey. It leaves m_entry alone, so reads return the old
// values until setEntry() is called.
VCardContact::VCardContact(const VxContacts::Addressee &entry, const QString &uri, const QString &cardKey)
    : m_entry(entry)
    , m_uri(uri)
    , m_cardKey(cardKey)
{
}

VCardContact::VCardContact(const VCardSummary &summary, const QString &uri, const QString &cardKey)
    : m_summary(summary)
    , m_uri(uri)
    , m_cardKey(cardKey)
{
}

QString VCardContact::path() const
{
    return AmicorVCard::pathOf(m_uri, m_cardKey);
}

VCardContact::~VCardContact() = default;

VxContacts::Addressee VCardContact::entry() const
{
    ensureEntry();
    return m_entry;
}

void VCardContact::setEntry(const VxContacts::Addressee &entry)
{
    m_entry = entry;
    m_summary.reset();
}

VxContacts::Addressee VCardContact::heldEntry() const
{
    if (!m_summary)
        return m_entry;
    VxContacts::Addressee entry;
    entry.setFormattedName(m_summary->name);
    for (const QString &email : std::as_const(m_summary->emails))
        entry.insertEmail(email, email == m_summary->email);
    for (const QString &number : std::as_const(m_summary->numbers))
        entry.insertPhoneNumber(VxContacts::PhoneNumber(number.section(QLatin1Char(';'), 0, 0)));
    return entry;
}

void VCardContact::setSummary(const VCardSummary &summary)
{
    m_entry = VxContacts::Addressee();
    m_summary = summary;
}

VCardSummary VCardContact::summary() const
{
    return m_summary ? *m_summary : summaryOf(m_entry);
}

VCardSummary VCardContact::summaryOf(const VxContacts::Addressee &entry)
{
    VCardSummary summary;
    summary.name = nameOf(entry).toString();
    summary.emails = entry.emails();
    summary.email = entry.preferredEmail();
    // Shares the text of the list's element: one string per address.
    const qsizetype preferred = summary.emails.indexOf(summary.email);
    if (preferred >= 0)
        summary.email = summary.emails.at(preferred);
    const VxContacts::PhoneNumber::List numbers = entry.phoneNumbers();
    summary.numbers.reserve(numbers.size());
    for (const VxContacts::PhoneNumber &number : numbers)
        summary.numbers.append(shownNumber(number));
    summary.hasPhoto = !entry.photo().isEmpty();
    return summary;
}

std::optional<VxContacts::Addressee> VCardContact::readEntry(QByteArray *text) const
{
    QByteArray content;
    const QString filePath = path();
    if (VCardFolderFile::readInTree(filePath, content) != VCardFolderFile::ReadResult::Read)
        return std::nullopt;
    KeyedFile &last = t_lastFile;
    const bool known = last.path == filePath && last.content == content;
    KeyedFile read;
    if (!known) {
        std::optional<QList<VCardFile::Card>> cards = VCardFile::cards(content);
        if (!cards)
            return std::nullopt;
        read = {filePath, content, std::move(*cards), {}};
        read.keys = keysOf(filePath, read.cards);
    }
    const KeyedFile &file = known ? last : read;
    const qsizetype index = file.keys.indexOf(m_cardKey);
    if (index < 0)
        return std::nullopt; // gone meanwhile: the monitor's next read tells
    const VCardFile::Card &card = file.cards.at(index);
    if (text)
        *text = content.mid(card.begin, card.end - card.begin);
    std::optional<VxContacts::Addressee> entry = card.entry;
    if (!known && read.cards.size() > 1 && content.size() <= s_lastFileLimit)
        last = std::move(read);
    return entry;
}

bool VCardContact::ensureEntry() const
{
    if (!m_summary)
        return true;
    std::optional<VxContacts::Addressee> entry = readEntry();
    if (!entry)
        return false;
    m_entry = std::move(*entry);
    m_summary.reset();
    return true;
}

QVariant VCardContact::propertyValue(const QString &key) const
{
    if (key == AbstractContact::VCardTextProperty) {
        // Read from the file each time: an editor wants the card as it is now, lines
        // this system doesn't interpret included.
        QByteArray text;
        return readEntry(&text) ? QVariant(text) : QVariant();
    }
    if (key == AbstractContact::VCardEntryProperty) {
        // For a reader of every card: parsed from the file when only the summary is held,
        // and not kept, so that it holds one card at a time, not the whole book.
        const std::optional<VxContacts::Addressee> entry = m_summary ? readEntry() : std::optional(m_entry);
        return entry ? QVariant::fromValue(*entry) : QVariant();
    }
    if (m_summary) {
        // The keys the summary answers; every other needs the card itself.
        const VCardSummary &summary = *m_summary;
        const auto text = [](const QString &value) { return value.isEmpty() ? QVariant() : QVariant(value); };
        if (key == AbstractContact::NameProperty)
            return text(summary.name);
        if (key == AbstractContact::EmailProperty)
            return text(summary.email);
        if (key == AbstractContact::AllEmailsProperty)
            return summary.emails;
        if (key == AbstractContact::AllPhoneNumbersProperty)
            return QVariant(summary.numbers).toList();
        if (key == AbstractContact::PhoneNumberProperty)
            return summary.numbers.isEmpty() ? QVariant() : QVariant(summary.numbers.constFirst());
        if (key == AbstractContact::PictureProperty) {
            // Decoded from the file and not kept: the photo stays in the file, and its
            // decoded form in the caller's bounded cache.
            const std::optional<VxContacts::Addressee> entry = summary.hasPhoto ? readEntry() : std::nullopt;
            const QImage image = entry ? entry->photo().data() : QImage();
            return image.isNull() ? QVariant() : QVariant(image);
        }
        // Of the other keys only the card's rewrite has an answer in the entry: asking for
        // one it has none for ("all-groups") must not parse and keep the card.
        if (key != AbstractContact::VCardProperty || !ensureEntry())
            return {};
    }
    if (key == AbstractContact::NameProperty)
        return nameOf(m_entry);
    if (key == AbstractContact::EmailProperty) {
        const QString email = m_entry.preferredEmail();
        return email.isEmpty() ? QVariant() : QVariant(email);
    }
    if (key == AbstractContact::AllEmailsProperty)
        return m_entry.emails();
    if (key == AbstractContact::PictureProperty) {
        const QImage image = m_entry.photo().data(); // decoded here, on demand, never kept
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (key == AbstractContact::AllPhoneNumbersProperty) {
        const VxContacts::PhoneNumber::List numbers = m_entry.phoneNumbers();
        QVariantList values;
        values.reserve(numbers.size());
        for (const VxContacts::PhoneNumber &number : numbers)
            values.append(shownNumber(number));
        return values;
    }
    if (key == AbstractContact::PhoneNumberProperty) {
        const VxContacts::PhoneNumber::List numbers = m_entry.phoneNumbers();
        return numbers.isEmpty() ? QVariant() : QVariant(shownNumber(numbers.constFirst()));
    }
    if (key == AbstractContact::VCardProperty)
        return VxContacts::VCardConverter().createVCard(m_entry, VxContacts::VCardConverter::VCard30);
    return {};
}

bool VCardContact::setPropertyValue(const QString &key, const QVariant &value)
{
    if (key != AbstractContact::VCardProperty)
        return false;

    // Written aside and renamed over the old file, through a descriptor of its folder
    // (see VCardFolderFile): a failed write leaves the previous file intact. A file of
    // one card is replaced as a whole; in an export only this card's text is.
    const QByteArray text = value.toByteArray();
    const VCardFolderFile file(path());
    QByteArray content;
    if (file.read(content) != VCardFolderFile::ReadResult::Read)
        return m_cardKey.isEmpty() && (file.replace(text) || file.create(text));
    const std::optional<QList<VCardFile::Card>> parsed = VCardFile::cards(content);
    if (!parsed)
        return false;
    const QList<VCardFile::Card> &cards = *parsed;
    const QString filePath = path();
    if (cards.isEmpty())
        return m_cardKey.isEmpty() && file.replace(text);
    const qsizetype index = keysOf(filePath, cards).indexOf(m_cardKey);
    if (index < 0 || !file.replace(cards.size() < 2 ? text : VCardFile::replaced(content, cards, index, text)))
        return false;
    // However much the edit changed, the card stays the one this contact names.
    const std::optional<QList<VCardFile::Card>> written = VCardFile::cards(text);
    if (written && written->size() == 1) {
        QMutexLocker locker(&s_cardKeysLock);
        VCardCardKeys::instance().noteWritten(filePath, m_cardKey, written->constFirst().entry);
    }
    return true;
}

QString VCardContact::shownNumber(const VxContacts::PhoneNumber &number)
{
    const QString parameters = number.uriParameters();
    // Number "555" with parameters "ext=12" gives "555;ext=12".
    return parameters.isEmpty() ? number.number() : number.number() + QLatin1Char(';') + parameters;
}

QVariant VCardContact::nameOf(const VxContacts::Addressee &entry)
{
    const QString realName = entry.realName();
    if (!realName.isEmpty())
        return realName;

    const QString given = entry.givenName();
    const QString family = entry.familyName();
    if (!given.isEmpty() && !family.isEmpty())
        return vxTranslatableInContext("amicorvcard", "given-name family-name", "%1 %2").subs(given).subs(family).toString();
    if (!given.isEmpty())
        return given;
    if (!family.isEmpty())
        return family;

    const QString email = entry.preferredEmail();
    if (!email.isEmpty())
        return email;

    const VxContacts::PhoneNumber::List numbers = entry.phoneNumbers();
    if (!numbers.isEmpty())
        return shownNumber(numbers.constFirst());
    return {};
}
