// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fieldcommands.h"

#include "commandsupport.h"
#include "peopletool.h"

#include <contactcard.h>
#include <personsmodel.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>

using namespace Amicor;

namespace
{
// The cards of a person's contacts, those that have one.
QList<ContactCard> cardsOfPerson(PeopleTool &tool, const QModelIndex &person)
{
    // Walks the child rows of the person, one per contact, and keeps their order. birthdays() and
    // postAddresses() both let the first card win, so a changed order here would change what they
    // print.
    QList<ContactCard> cards;
    for (int row = 0; row < tool.model()->rowCount(person); ++row) {
        ContactCard card = ContactCard::fromContact(tool.model()->index(row, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>());
        if (!card.isNull())
            cards.append(std::move(card));
    }
    return cards;
}

// The next time \a birthday comes round from \a today on; a 29 February is kept on 1 March in other years.
QDate nextBirthday(const QDate &birthday, const QDate &today)
{
    // Since the birthday is a valid date, only 29 February can fail to exist in another year: 2024
    // gives 2024-02-29, while 2025 gives an invalid date and so 2025-03-01. Callers must pass a
    // valid birthday, because the fallback would turn an invalid one into 1 March as well.
    const auto inYear = [&](int year) {
        const QDate date(year, birthday.month(), birthday.day());
        return date.isValid() ? date : QDate(year, 3, 1);
    };
    const QDate thisYear = inYear(today.year());
    // The comparison includes today, so a birthday is still listed on the day itself. For 10 May,
    // the result on 2025-05-10 is that same day, and on 2025-05-11 it is 2026-05-10.
    return thisYear >= today ? thisYear : inYear(today.year() + 1);
}

// Collects one entry per person first and prints afterwards, because the order depends on the next
// date of all of them.
int birthdays(PeopleTool &tool, const Invocation &call)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    struct Birthday {
        QModelIndex person;
        QDate date;
        bool hasYear;
        QDate next;
    };
    // Read once, so that all entries are measured against the same day even if midnight passes
    // during the run.
    const QDate today = QDate::currentDate();
    QList<Birthday> found;
    for (const QModelIndex &person : tool.personsMatching(call.arguments)) {
        // A person's birthday is that of the first of its cards that gives one.
        for (const ContactCard &card : cardsOfPerson(tool, person)) {
            if (card.birthday().isValid()) {
                found.append({person, card.birthday(), card.birthdayHasYear(), nextBirthday(card.birthday(), today)});
                // Without this a person whose cards repeat the birthday would be listed once per
                // card.
                break;
            }
        }
    }
    // Sorts by the coming date and not by the date of birth. The sort is stable, so persons who
    // share a day stay in the order personsMatching() gave them.
    std::stable_sort(found.begin(), found.end(), [](const Birthday &a, const Birthday &b) { return a.next < b.next; });
    tool.out().beginList(QStringLiteral("birthdays"), {QStringLiteral("NEXT"), QStringLiteral("BIRTHDAY"), QStringLiteral("AGE"), QStringLiteral("NAME"), QStringLiteral("PERSON")});
    for (const Birthday &birthday : std::as_const(found)) {
        // A birthday without a year still carries some year inside its QDate. Writing only month
        // and day, as in --05-10, keeps that year out of the listing.
        const QString written = birthday.hasYear ? birthday.date.toString(Qt::ISODate) : birthday.date.toString(QStringLiteral("--MM-dd"));
        // This is the age reached on the next birthday, not the present one: born 1990-05-10 with
        // the next on 2026-05-10 gives 36. It means nothing when the year is unknown, so the
        // object then holds null and the table an empty cell.
        const int age = birthday.next.year() - birthday.date.year();
        tool.out().record(
            [&] {
                return QJsonObject{{QStringLiteral("next"), birthday.next.toString(Qt::ISODate)},
                                   {QStringLiteral("birthday"), written},
                                   {QStringLiteral("age"), birthday.hasYear ? QJsonValue(age) : QJsonValue()},
                                   {QStringLiteral("name"), birthday.person.data().toString()},
                                   {QStringLiteral("personUri"), uriOf(birthday.person)}};
            },
            [&] {
                return QStringList{birthday.next.toString(Qt::ISODate), written, birthday.hasYear ? QString::number(age) : QString(),
                                   birthday.person.data().toString(), uriOf(birthday.person)};
            });
    }
    // Finding no birthday is a normal answer and still returns Success, unlike postAddresses(),
    // which fails when it has nothing to list.
    if (found.isEmpty())
        tool.out().summary(QStringLiteral("No birthdays known."));
    return PeopleTool::Success;
}

int postAddresses(PeopleTool &tool, const Invocation &call)
{
    if (!tool.loadModel())
        return PeopleTool::Failure;
    tool.out().beginList(QStringLiteral("addresses"), {QStringLiteral("NAME"), QStringLiteral("TYPE"), QStringLiteral("ADDRESS")});
    int count = 0;
    for (const QModelIndex &person : tool.personsMatching(call.arguments)) {
        // Starts empty for each person, so two persons living at the same address are both listed
        // with it.
        QStringList listed; // an address two cards share is one
        for (const ContactCard &card : cardsOfPerson(tool, person)) {
            for (const ContactCardAddress &address : card.addresses()) {
                const QString line = address.formatted();
                // Addresses are compared by their formatted text, ignoring case: "1 Main St" and
                // "1 MAIN ST" count as one. The first card's spelling and types are the ones
                // shown, and types that only a later card gives are dropped.
                if (listed.contains(line, Qt::CaseInsensitive))
                    continue;
                listed.append(line);
                ++count;
                tool.out().record(
                    [&] {
                        return QJsonObject{{QStringLiteral("name"), person.data().toString()},
                                           {QStringLiteral("personUri"), uriOf(person)},
                                           {QStringLiteral("types"), QJsonArray::fromStringList(address.types)},
                                           {QStringLiteral("street"), address.street},
                                           {QStringLiteral("locality"), address.locality},
                                           {QStringLiteral("region"), address.region},
                                           {QStringLiteral("postalCode"), address.postalCode},
                                           {QStringLiteral("country"), address.country},
                                           {QStringLiteral("address"), line}};
                    },
                    [&] { return QStringList{person.data().toString(), address.types.join(u','), line}; });
            }
        }
    }
    // The count runs over all persons, so this covers both terms that match nobody and matching
    // persons who have no address.
    if (count == 0)
        return PeopleTool::fail(QStringLiteral("no postal address of a person matching \"%1\"").arg(call.arguments.join(QLatin1String("\", \""))));
    return PeopleTool::Success;
}
} // namespace

CommandFamily fieldCommands()
{
    CommandFamily family;
    const int any = Command::AnyNumber;
    // The postal listing needs at least one term, which its failure message quotes, while
    // birthdays also runs without any and then covers everyone.
    family.commands = {
        {QStringLiteral("birthdays"), QStringLiteral("[TERM...]"), QStringLiteral("the birthdays (of persons matching a TERM), the next first, with ages"), 0, any, {}, birthdays, true},
        {QStringLiteral("postaddress"), QStringLiteral("TERM..."), QStringLiteral("the postal addresses of persons matching a TERM"), 1, any, {}, postAddresses, true},
    };
    return family;
}
