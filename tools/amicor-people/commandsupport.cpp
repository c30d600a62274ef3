// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandsupport.h"

#include "contactentry.h"
#include "peopletool.h"
#include "poolbatches.h"

#include <abstractcontact.h>
#include <contactcard.h>
#include <personsearch.h>
#include <personsmodel.h>

#include <addressee.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using namespace Amicor;

// Provides what several commands share: the table cells of a person, the vCard export and the
// listing of duplicate groups. Persons are read through model indexes: the child rows of a person
// are its contacts, and the contact count, the export and the merged card all walk those children.
// An export queues one entry per contact, or one per person with the contacts' cards united, and
// passes the written bytes on. Output goes through tool.out(), which takes one callback for the
// JSON form and another for the bytes or table rows.
QString counted(qsizetype count, const char *one, const char *many)
{
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

QString uriOf(const QModelIndex &person)
{
    return person.data(PersonsModel::PersonUriRole).toString();
}

QString emailOf(PeopleTool &, const QModelIndex &person)
{
    return PeopleTool::propertyOf(person, AbstractContact::EmailProperty).toString();
}

QStringList uniqueList(const QVariant &value)
{
    // The first of equal strings stays in its place, so the order holds: "b", "a", "b" gives "b",
    // "a". The comparison is case-sensitive.
    QStringList list = value.toStringList();
    list.removeDuplicates();
    return list;
}

QModelIndex personRow(PeopleTool &tool, const QString &uri)
{
    // The URI is tried as a person's first and only then as a contact's. The result can still be
    // invalid when neither lookup finds a row, so callers have to check it.
    const QModelIndex person = tool.personIndex(uri);
    return person.isValid() ? person : tool.personOfContact(uri);
}

QStringList personCells(PeopleTool &tool, const QModelIndex &person)
{
    return personCells(tool, person, uriOf(person), person.data().toString());
}

QStringList personCells(PeopleTool &tool, const QModelIndex &person, const QString &uri, const QString &name)
{
    // The index must be valid, since model() is null for an invalid one. The cells follow the
    // order of personHeaders(); the last is the number of child rows, one per contact.
    return {uri, name, emailOf(tool, person), QString::number(person.model()->rowCount(person))};
}

const QStringList &personHeaders()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. A change of columns here needs the same change in personCells().
    static const QStringList headers{QStringLiteral("PERSON"), QStringLiteral("NAME"), QStringLiteral("E-MAIL"), QStringLiteral("CONTACTS")};
    return headers;
}

namespace
{
// Appends the values of \a from that \a list lacks by \a identity, preferred ones first in the end.
template<typename Value, typename Identity>
void unite(QList<Value> &list, const QList<Value> &from, Identity identity)
{
    // Each value is compared with the list as it grows, so a repeat within the added values is
    // dropped too. Equal values that the list held beforehand both stay, and the earlier spelling
    // wins.
    for (const Value &value : from) {
        const auto same = [&](const Value &known) { return identity(known) == identity(value); };
        if (std::none_of(list.cbegin(), list.cend(), same))
            list.append(value);
    }
}

template<typename Value>
void preferredFirst(QList<Value> &list)
{
    // A stable partition keeps the order within both halves: a, b (pref), c, d (pref) becomes b,
    // d, a, c.
    std::stable_partition(list.begin(), list.end(), [](const Value &value) { return value.types.contains(QLatin1String("pref")); });
}

// One card for the person: its first contact's card, with what the others add.
QByteArray mergedCardOf(PeopleTool &tool, const QModelIndex &person)
{
    QList<ContactCard> cards;
    for (int row = 0; row < person.model()->rowCount(person); ++row) {
        const ContactCard card = ContactCard::fromContact(person.model()->index(row, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>());
        if (!card.isNull())
            cards.append(card);
    }
    // Without a single usable card the result is empty bytes, not an empty vCard.
    if (cards.isEmpty())
        return {};
    // The first usable card is the base and leaves the list, so the loop below sees just the
    // others. If none are left, the card is written without uniting or reordering its values.
    ContactCard merged = cards.takeFirst();
    if (cards.isEmpty())
        return merged.toVCard();
    QList<ContactCardValue> emails = merged.emails();
    QList<ContactCardValue> numbers = merged.phoneNumbers();
    QList<ContactCardAddress> addresses = merged.addresses();
    const QString region = tool.phoneRegion();
    for (const ContactCard &card : std::as_const(cards)) {
        unite(emails, card.emails(), [](const ContactCardValue &email) { return email.text.toLower(); });
        // Numbers count as equal when their first key for the tool's region is the same. A number
        // that yields no key is compared by its own text.
        unite(numbers, card.phoneNumbers(), [&region](const ContactCardValue &number) {
            return PersonSearch::numberKeys(number.text, region).value(0, number.text);
        });
        unite(addresses, card.addresses(), [](const ContactCardAddress &address) { return address.formatted().toCaseFolded(); });
        // A field the first card lacks comes from the next card that has it.
        const auto fill = [&](QString (ContactCard::*get)() const, void (ContactCard::*set)(const QString &)) {
            // The test reads the card being built, so once a field is filled, later cards can't
            // replace it: the earliest contact that has the field wins.
            if ((merged.*get)().isEmpty() && !(card.*get)().isEmpty())
                (merged.*set)((card.*get)());
        };
        fill(&ContactCard::givenName, &ContactCard::setGivenName);
        fill(&ContactCard::familyName, &ContactCard::setFamilyName);
        fill(&ContactCard::nickName, &ContactCard::setNickName);
        fill(&ContactCard::organization, &ContactCard::setOrganization);
        fill(&ContactCard::title, &ContactCard::setTitle);
        fill(&ContactCard::note, &ContactCard::setNote);
        // The date and its has-year flag are taken together from the same card, so a birthday
        // without a year stays one.
        if (!merged.birthday().isValid() && card.birthday().isValid())
            merged.setBirthday(card.birthday(), card.birthdayHasYear());
    }
    // Sorted only after all cards are united, because a preferred value may have come from a later
    // card.
    preferredFirst(emails);
    preferredFirst(numbers);
    preferredFirst(addresses);
    merged.setEmails(emails);
    merged.setPhoneNumbers(numbers);
    merged.setAddresses(addresses);
    return merged.toVCard();
}
} // namespace

std::optional<VxContacts::VCardConverter::Version> vcardVersion(const Invocation &call)
{
    // Without the option the version is 4.0. The short forms "4" and "3" are taken too; other
    // text, such as "2.1", ends in the error below.
    const QString wanted = call.isSet(CommandOption::vcardVersion) ? call.value(CommandOption::vcardVersion) : QStringLiteral("4.0");
    if (wanted == QLatin1String("4.0") || wanted == QLatin1String("4"))
        return VxContacts::VCardConverter::VCard40;
    if (wanted == QLatin1String("3.0") || wanted == QLatin1String("3"))
        return VxContacts::VCardConverter::VCard30;
    PeopleTool::fail(QStringLiteral("--vcard-version takes 3.0 or 4.0, not \"%1\"").arg(wanted));
    return std::nullopt;
}

int writeCards(PeopleTool &tool, const QList<QModelIndex> &persons, VxContacts::VCardConverter::Version version, bool merged)
{
    // Card by card, each written from its parsed entry: an export of the whole book holds
    // a batch of cards at a time. The contacts are taken here, their cards read, parsed
    // and written on the pool.
    int count = 0;
    const auto eachCard = [&](const Output::BytesWriter &write) {
        // The counter lives outside the lambda, so each run starts again from zero.
        count = 0;
        using Entry = std::function<VxContacts::Addressee()>;
        PoolBatches<Entry, QByteArray> cards(
            [version](const Entry &entry) {
                // Calling the entry is what reads and parses a contact's card, so that work
                // happens in this step and not where the entry was queued.
                const VxContacts::Addressee card = entry();
                return card.isEmpty() ? QByteArray() : VxContacts::VCardConverter().createVCard(card, version);
            },
            [&](const QByteArray &card) {
                // A contact without a card arrives here as empty bytes; it is neither written nor
                // counted.
                if (card.isEmpty())
                    return;
                ++count;
                write(card);
            });
        for (const QModelIndex &person : persons) {
            if (merged) {
                // Merging reads the model, so it is done here, before queueing; the queued
                // function only hands back the finished entry.
                const VxContacts::Addressee card = VxContacts::VCardConverter().parseVCard(mergedCardOf(tool, person));
                cards.add([card] { return card; });
                continue;
            }
            for (int row = 0; row < person.model()->rowCount(person); ++row) {
                // The lambda holds a copy of the ContactEntry, which keeps the contact pointer and
                // shares the parsed card with its other copies.
                const ContactEntry card(person.model()->index(row, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>());
                cards.add([card] { return card.entry(); });
            }
        }
        // Has to come before the lambda returns: the callbacks refer to the local writer, and the
        // count is read right afterwards.
        cards.finish();
    };
    tool.out().document(
        QStringLiteral("export"),
        [&] {
            QByteArray cards;
            // This must run before the object below is built, since "cards" takes the count that
            // this call sets.
            eachCard([&cards](const QByteArray &card) { cards += card; });
            return QJsonObject{{QStringLiteral("vcardVersion"), version == VxContacts::VCardConverter::VCard40 ? QStringLiteral("4.0") : QStringLiteral("3.0")},
                               {QStringLiteral("cards"), count},
                               {QStringLiteral("vcard"), QString::fromUtf8(cards)}};
        },
        eachCard);
    return count;
}

void writeGroups(PeopleTool &tool, const QList<DuplicateGroup> &groups)
{
    tool.out().beginList(QStringLiteral("groups"), {QStringLiteral("GROUP"), QStringLiteral("PERSON"), QStringLiteral("NAME"),
                                                    QStringLiteral("E-MAIL"), QStringLiteral("REASONS")});
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const DuplicateGroup &group = groups.at(i);
        tool.out().recordRows(
            [&] {
                QJsonArray members;
                // The members, reasons, URIs and names of a group are parallel lists: index m
                // means the same person in each, so they must have equal length.
                for (qsizetype m = 0; m < group.members.size(); ++m)
                    members.append(QJsonObject{{QStringLiteral("reasons"), QJsonArray::fromStringList(group.reasons.at(m))},
                                               {QStringLiteral("person"), tool.personObject(group.members.at(m))}});
                return QJsonObject{{QStringLiteral("members"), members}};
            },
            [&] {
                QList<QStringList> rows;
                // Groups are numbered from 1, and every row of a group repeats its number.
                const QString number = QString::number(i + 1);
                for (qsizetype m = 0; m < group.members.size(); ++m) {
                    const QPersistentModelIndex &member = group.members.at(m);
                    rows.append({number, group.uris.at(m), group.names.at(m), emailOf(tool, member),
                                 group.reasons.at(m).join(QLatin1String(", "))});
                }
                return rows;
            });
        tool.out().endGroup();
    }
}
