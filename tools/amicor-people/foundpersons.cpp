// SPDX-License-Identifier: LGPL-2.1-or-later
#include "foundpersons.h"

#include <global.h>
#include <personsmodel.h>

using namespace Amicor;

namespace
{
// The persons model's index identity: person rows carry all bits set, contact rows their person's row.
constexpr quintptr s_personRowId = ~quintptr(0);
}

// Keeps both maps and turns the merges round, from person to contacts into contact to person, so
// that personOf() needs a single lookup. If two persons list the same contact, the one visited
// last stays. No rows are made here.
FoundPersons::FoundPersons(const QMap<QString, AbstractContact::Ptr> &contacts, const QMultiHash<QString, QString> &merges, QObject *parent)
    : QAbstractItemModel(parent)
    , m_contacts(contacts)
    , m_merges(merges)
{
    m_personOfContact.reserve(merges.size());
    for (auto it = merges.cbegin(); it != merges.cend(); ++it)
        m_personOfContact.insert(it.value(), it.key());
}

FoundPersons::~FoundPersons() = default;

QString FoundPersons::personOf(const QString &contactUri) const
{
    // A contact that no merge lists is its own person, so its URI comes back unchanged.
    return m_personOfContact.value(contactUri, contactUri);
}

QModelIndex FoundPersons::personIndex(const QString &personUri)
{
    // Rows are only ever appended, so a remembered row number stays right and asking twice gives
    // the same row.
    if (const auto known = m_rowOfPerson.constFind(personUri); known != m_rowOfPerson.cend())
        return index(*known, 0);
    // As the persons model loads: a merged person's loaded contacts in the order of their
    // URIs, a contact no merge claims as a person of its own.
    MetaContact person;
    if (isPersonUri(personUri)) {
        // The map sorts by URI and drops what isn't loaded: a person merged from c2, c1 and c3,
        // with c3 not loaded, gets the members c1 and c2.
        QMap<QString, AbstractContact::Ptr> members;
        const auto range = m_merges.equal_range(personUri);
        for (auto it = range.first; it != range.second; ++it) {
            if (const auto found = m_contacts.constFind(it.value()); found != m_contacts.cend() && found.value())
                members.insert(found.key(), found.value());
        }
        if (members.isEmpty())
            return {};
        person = MetaContact(personUri, members);
    } else {
        // A contact that belongs to a merged person gets no row under its own URI; pass the URI
        // through personOf() first to reach the merged one.
        const auto found = m_contacts.constFind(personUri);
        if (found == m_contacts.cend() || !found.value() || m_personOfContact.contains(personUri))
            return {};
        person = MetaContact(personUri, found.value());
    }
    const int row = int(m_persons.size());
    // The new row is the current count, and the list must grow between the begin and end calls for
    // attached views to stay in step.
    beginInsertRows(QModelIndex(), row, row);
    m_persons.append(person);
    m_rowOfPerson.insert(personUri, row);
    endInsertRows();
    return index(row, 0);
}

int FoundPersons::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_persons.size());
    // Contact rows have no children, and neither has an index of another model.
    if (parent.model() != this || parent.internalId() != s_personRowId || parent.row() >= m_persons.size())
        return 0;
    return int(m_persons.at(parent.row()).contactUris().size());
}

int FoundPersons::columnCount(const QModelIndex &) const
{
    return 1;
}

QModelIndex FoundPersons::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || row >= rowCount(parent))
        return {};
    // The internal id is all that tells the levels apart: the third contact of the person in row 5
    // has row 2 and id 5, while the person's own index carries s_personRowId.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) : s_personRowId);
}

QModelIndex FoundPersons::parent(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == s_personRowId)
        return {};
    // A contact's id is its person's row, so the parent is rebuilt without a search.
    return createIndex(int(index.internalId()), 0, s_personRowId);
}

QVariant FoundPersons::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const QModelIndex person = index.parent();
    // Checked against the parent's count, which is the number of persons for a person row and the
    // number of contacts for a contact row.
    if (index.row() >= rowCount(person))
        return {};
    const MetaContact &meta = m_persons.at(person.isValid() ? person.row() : index.row());
    // A person row answers from the merged contact, a contact row from that single contact.
    // rowCount() counts contactUris() while this reads contacts(), so the two lists must match in
    // length.
    const AbstractContact::Ptr contact = person.isValid() ? meta.contacts().at(index.row()) : meta.mergedContact();
    switch (role) {
    case PersonsModel::FormattedNameRole:
        return contact->propertyValue(AbstractContact::NameProperty);
    case PersonsModel::PersonUriRole:
        // Contact rows also give the URI of their person, not their own.
        return meta.personUri();
    case PersonsModel::PersonVCardRole:
        return QVariant::fromValue(contact);
    case PersonsModel::ContactsVCardRole:
        return QVariant::fromValue(person.isValid() ? AbstractContact::List() : meta.contacts());
    case PersonsModel::GroupsRole:
        return contact->propertyValue(AbstractContact::GroupsProperty);
    case PersonsModel::PhoneNumberRole:
        return contact->propertyValue(AbstractContact::PhoneNumberProperty);
    default:
        return {};
    }
}

#include "moc_foundpersons.cpp"
