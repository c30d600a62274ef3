// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commandsupport.h"

#include "peopletool.h"

#include <abstractcontact.h>
#include <personsmodel.h>

#include <addressee.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

using namespace Amicor;

QString uriOf(const QModelIndex &person)
{
    return person.data(PersonsModel::PersonUriRole).toString();
}

QString emailOf(PeopleTool &tool, const QModelIndex &person)
{
    return tool.model()->contactCustomProperty(person, AbstractContact::EmailProperty).toString();
}

QStringList uniqueList(const QVariant &value)
{
    QStringList list = value.toStringList();
    list.removeDuplicates();
    return list;
}

QModelIndex personRow(PeopleTool &tool, const QString &uri)
{
    const QModelIndex person = tool.model()->indexForPersonUri(uri);
    return person.isValid() ? person : tool.personOfContact(uri);
}

QStringList personCells(PeopleTool &tool, const QModelIndex &person)
{
    return {uriOf(person), person.data().toString(), emailOf(tool, person), QString::number(tool.model()->rowCount(person))};
}

const QStringList &personHeaders()
{
    static const QStringList headers{QStringLiteral("PERSON"), QStringLiteral("NAME"), QStringLiteral("E-MAIL"), QStringLiteral("CONTACTS")};
    return headers;
}

QByteArray cardsOf(PeopleTool &tool, const QList<QModelIndex> &persons, VxContacts::VCardConverter::Version version, int *count)
{
    const VxContacts::VCardConverter converter;
    VxContacts::Addressee::List entries;
    for (const QModelIndex &person : persons) {
        for (int row = 0; row < tool.model()->rowCount(person); ++row) {
            const auto contact = tool.model()->index(row, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
            const QByteArray card = contact->propertyValue(AbstractContact::VCardProperty).toByteArray();
            const VxContacts::Addressee entry = converter.parseVCard(card);
            if (!entry.isEmpty())
                entries.append(entry);
        }
    }
    *count = int(entries.size());
    return converter.createVCards(entries, version);
}

std::optional<VxContacts::VCardConverter::Version> vcardVersion(const Invocation &call)
{
    const QString wanted = call.isSet(CommandOption::vcardVersion) ? call.value(CommandOption::vcardVersion) : QStringLiteral("4.0");
    if (wanted == QLatin1String("4.0") || wanted == QLatin1String("4"))
        return VxContacts::VCardConverter::VCard40;
    if (wanted == QLatin1String("3.0") || wanted == QLatin1String("3"))
        return VxContacts::VCardConverter::VCard30;
    PeopleTool::fail(QStringLiteral("--vcard-version takes 3.0 or 4.0, not \"%1\"").arg(wanted));
    return std::nullopt;
}

void writeCards(PeopleTool &tool, const QList<QModelIndex> &persons, VxContacts::VCardConverter::Version version)
{
    int count = 0;
    const QByteArray cards = cardsOf(tool, persons, version, &count);
    tool.out().document(
        QStringLiteral("export"),
        [&] {
            return QJsonObject{{QStringLiteral("vcardVersion"), version == VxContacts::VCardConverter::VCard40 ? QStringLiteral("4.0") : QStringLiteral("3.0")},
                               {QStringLiteral("cards"), count},
                               {QStringLiteral("vcard"), QString::fromUtf8(cards)}};
        },
        [&] { return cards; });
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
                for (const QPersistentModelIndex &member : group.members)
                    members.append(QJsonObject{{QStringLiteral("reasons"), QJsonArray::fromStringList(group.reasons.value(uriOf(member)))},
                                               {QStringLiteral("person"), tool.personObject(member)}});
                return QJsonObject{{QStringLiteral("members"), members}};
            },
            [&] {
                QList<QStringList> rows;
                for (const QPersistentModelIndex &member : group.members)
                    rows.append({QString::number(i + 1), uriOf(member), member.data().toString(), emailOf(tool, member),
                                 group.reasons.value(uriOf(member)).join(QLatin1String(", "))});
                return rows;
            });
        tool.out().endGroup();
    }
}
