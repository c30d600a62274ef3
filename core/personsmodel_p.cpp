// SPDX-License-Identifier: LGPL-2.1-or-later
#include "amicorcore_debug_p.h"
#include "global.h"
#include "movedcards_p.h"
#include "personmanager.h"
#include "personsmodel.h"
#include "personsmodel_p.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QUrl>

#include <algorithm>

using namespace Amicor;

namespace
{
using ContactMap = QMap<QString, AbstractContact::Ptr>;

using Run = std::pair<ContactMap::const_iterator, ContactMap::const_iterator>;

// Runs long enough to outweigh handing them over to the pool.
constexpr qsizetype runSize = 2048;

/*
    The runs of \a contacts that loosePersons() makes rows of, found in the one walk that
    also tells whether any contact is null (\a hasNull): a walk of a large map waits for
    memory at every node.
*/
QList<Run> runsOf(const ContactMap &contacts, bool *hasNull)
{
    QList<Run> runs;
    runs.reserve(contacts.size() / runSize + 1);
    *hasNull = false;
    for (auto it = contacts.cbegin(); it != contacts.cend();) {
        const auto begin = it;
        for (qsizetype i = 0; i < runSize && it != contacts.cend(); ++i, ++it)
            *hasNull |= !it.value();
        runs.append(Run(begin, it));
    }
    return runs;
}

/*
    A person of its own for each contact of \a runs that \a claimed (if given) holds no
    merge for, in the runs' order. Made on the pool, a run each: each person is an
    allocation or three and the first touch of a contact the source's workers made, which
    on this thread alone was a tenth of a start.
*/
QList<MetaContact> loosePersons(const QList<Run> &runs, qsizetype count, const QHash<QString, QString> *claimed)
{
    const auto make = [claimed](const Run &run) {
        QList<MetaContact> persons;
        for (auto it = run.first; it != run.second; ++it) {
            if (!claimed || !claimed->contains(it.key()))
                persons.append(MetaContact(it.key(), it.value()));
        }
        return persons;
    };
    // A small book stays on this thread.
    if (runs.size() < 2)
        return runs.isEmpty() ? QList<MetaContact>() : make(runs.constFirst());
    // Nothing changes the map or the claims while the runs are read: this thread waits.
    QList<QList<MetaContact>> made = QtConcurrent::blockingMapped<QList<QList<MetaContact>>>(runs, make);
    QList<MetaContact> persons;
    persons.reserve(count);
    // Moved, not copied: a copy would touch every person again.
    for (QList<MetaContact> &run : made)
        persons.append(std::move(run));
    return persons;
}
} // namespace

PersonsModelPrivate::PersonsModelPrivate(PersonsModel *model)
    : QObject(nullptr)
    , model(model)
{
}

PersonsModelPrivate::~PersonsModelPrivate() = default;

void PersonsModelPrivate::onMonitorInitialFetchComplete(bool success)
{
    ++completedFetches;
    if (!success)
        fetchFailed = true;
    // Completions are counted, not monitors: once past the count, nothing is announced again.
    if (completedFetches == monitors.size()) {
        initialized = true;
        Q_EMIT model->modelInitialized(!fetchFailed);
    }
}

// Runs in the model's constructor, before anyone can listen: the rows are added without
// announcing each one, which at a hundred thousand rows is most of the work.
void PersonsModelPrivate::loadPersons()
{
    QMap<QString, AbstractContact::Ptr> contacts;
    for (const QSharedPointer<AllContactsMonitor> &monitor : std::as_const(monitors)) {
        const QMap<QString, AbstractContact::Ptr> monitorContacts = monitor->contacts();
        // Of two sources with the same URI, the later one wins.
        if (contacts.isEmpty())
            contacts = monitorContacts;
        else
            contacts.insert(monitorContacts);
    }
    // Looked for before erasing: begin() would detach the map from the monitor's and copy it.
    // Nothing changes the map from here on: the runs stay valid.
    bool hasNull = false;
    QList<Run> runs = runsOf(contacts, &hasNull);
    if (hasNull) {
        for (auto it = contacts.begin(); it != contacts.end();) {
            if (it.value()) {
                ++it;
                continue;
            }
            qCWarning(lcPeopleCore) << "Source holds no contact for" << it.key();
            it = contacts.erase(it);
        }
        runs = runsOf(contacts, &hasNull);
    }

    followMovedCards(contacts);
    const QMultiHash<QString, QString> merges = PersonManager::instance()->allPersons();
    personOfContact.reserve(merges.size());
    const QStringList personUris = merges.uniqueKeys();
    for (const QString &personUri : personUris) {
        QMap<QString, AbstractContact::Ptr> members;
        const auto range = merges.equal_range(personUri);
        for (auto it = range.first; it != range.second; ++it) {
            personOfContact.insert(it.value(), personUri);
            const auto found = contacts.constFind(it.value());
            if (found != contacts.cend())
                members.insert(found.key(), found.value());
        }
        // A person none of whose contacts is loaded gets its row when one of them turns up.
        if (!members.isEmpty())
            addPerson(MetaContact(personUri, members));
    }

    // The contacts left are those no merge claims. They are skipped rather than erased
    // above: the map is still shared with the monitor's, and erasing would copy it whole.
    const qsizetype slots = persons.size() + contacts.size();
    persons.reserve(slots);
    slotIndex.reserve(slots);
    // Without merges, no URI is hashed to look for one.
    const bool merged = !personOfContact.isEmpty();
    const int firstLoose = int(persons.size());
    QList<MetaContact> loose = loosePersons(runs, contacts.size(), merged ? &personOfContact : nullptr);
    for (qsizetype i = 0; i < loose.size(); ++i)
        slotIndex.append();
    if (persons.isEmpty())
        persons = std::move(loose);
    else
        persons.append(std::move(loose));
    if (persons.size() > firstLoose)
        firstUnfiledSlot = firstLoose;

    for (const QSharedPointer<AllContactsMonitor> &monitor : std::as_const(monitors)) {
        AllContactsMonitor *m = monitor.data();
        // A monitor that announces batches announces each addition in one as well.
        if (m->announcesBatches())
            connect(m, &AllContactsMonitor::contactsAdded, this, &PersonsModelPrivate::handleContactsAdded);
        else
            connect(m, &AllContactsMonitor::contactAdded, this, &PersonsModelPrivate::handleContactAdded);
        connect(m, &AllContactsMonitor::contactChanged, this, &PersonsModelPrivate::handleContactChanged);
        connect(m, &AllContactsMonitor::contactRemoved, this, &PersonsModelPrivate::handleContactRemoved);
    }
}

void PersonsModelPrivate::appendPerson(const MetaContact &person)
{
    const int row = personCount();
    model->beginInsertRows(QModelIndex(), row, row);
    addPerson(person);
    model->endInsertRows();
}

void PersonsModelPrivate::addPerson(const MetaContact &person)
{
    slotOfPerson.insert(person.personUri(), int(persons.size()));
    addSlot(person);
}

QHash<QString, int> &PersonsModelPrivate::slotTable() const
{
    if (firstUnfiledSlot < 0)
        return slotOfPerson;
    // Slots are killed and compacted only once filed: the unfiled ones are all live.
    slotOfPerson.reserve(slotOfPerson.size() + persons.size() - firstUnfiledSlot);
    for (int slot = firstUnfiledSlot; slot < persons.size(); ++slot)
        slotOfPerson.insert(persons.at(slot).personUri(), slot);
    firstUnfiledSlot = -1;
    return slotOfPerson;
}

void PersonsModelPrivate::removePersonRow(const QString &personUri)
{
    const auto it = slotTable().constFind(personUri);
    if (it == slotOfPerson.cend())
        return;
    const int slot = *it;
    photos.forget(persons.at(slot).mergedContact().data());
    model->beginRemoveRows(QModelIndex(), slotIndex.rowOf(slot), slotIndex.rowOf(slot));
    slotOfPerson.remove(personUri);
    killSlot(slot);
    model->endRemoveRows();
}

void PersonsModelPrivate::refreshPerson(const QString &personUri)
{
    const int slot = slotOf(personUri);
    if (slot >= 0)
        photos.forget(persons.at(slot).mergedContact().data());
    const QModelIndex index = personIndex(personUri);
    if (index.isValid())
        Q_EMIT model->dataChanged(index, index);
}

QString PersonsModelPrivate::personUriOf(const QString &contactUri) const
{
    return personOfContact.value(contactUri, contactUri);
}

QModelIndex PersonsModelPrivate::personIndex(const QString &personUri) const
{
    const int slot = slotOf(personUri);
    return slot < 0 ? QModelIndex() : model->index(slotIndex.rowOf(slot), 0);
}

void PersonsModelPrivate::addSlot(const MetaContact &person)
{
    slotIndex.append();
    persons.append(person);
}

void PersonsModelPrivate::killSlot(int slot)
{
    slotIndex.kill(slot);
    // Releases the person's contacts now rather than at the next compaction.
    persons[slot] = MetaContact();
    if (slotIndex.wantsCompaction())
        compactSlots();
}

void PersonsModelPrivate::compactSlots()
{
    const QList<int> newSlot = slotIndex.compact();
    int kept = 0;
    for (int slot = 0; slot < persons.size(); ++slot) {
        if (newSlot.at(slot) < 0)
            continue;
        if (kept != slot)
            persons[kept] = std::move(persons[slot]);
        ++kept;
    }
    persons.resize(kept);
    QHash<QString, int> &table = slotTable();
    for (auto it = table.begin(); it != table.end(); ++it)
        *it = newSlot.at(*it);
}

QVariant PersonsModelPrivate::contactData(const QString &personUri, const AbstractContact::Ptr &contact, int role) const
{
    if (!contact)
        return QVariant();
    switch (role) {
    case PersonsModel::FormattedNameRole:
        return contact->propertyValue(AbstractContact::NameProperty);
    case PersonsModel::PhotoRole:
        return photos.photo(contact);
    case PersonsModel::PersonUriRole:
        return personUri;
    case PersonsModel::PersonVCardRole:
        return QVariant::fromValue(contact);
    case PersonsModel::ContactsVCardRole: {
        const int slot = slotOf(personUri);
        return QVariant::fromValue(slot < 0 ? AbstractContact::List() : persons.at(slot).contacts());
    }
    case PersonsModel::GroupsRole:
        return contact->propertyValue(AbstractContact::GroupsProperty);
    case PersonsModel::PhoneNumberRole:
        return contact->propertyValue(AbstractContact::PhoneNumberProperty);
    case PersonsModel::PhotoImageProviderUri:
        return avatarImageUrl(personUri);
    default:
        return QVariant();
    }
}

bool PersonsModelPrivate::takeContact(const QString &personUri, const QString &contactUri, AbstractContact::Ptr *taken)
{
    const int slot = slotOf(personUri);
    if (slot < 0)
        return false;
    const int position = int(persons.at(slot).contactUris().indexOf(contactUri));
    if (position < 0)
        return false;
    if (taken)
        *taken = persons.at(slot).contacts().at(position);
    photos.forget(persons.at(slot).contacts().at(position).data());

    // Slots only move when a person row goes, which views may not cause between the begin
    // and the end of this removal.
    model->beginRemoveRows(model->index(slotIndex.rowOf(slot), 0), position, position);
    persons[slot].removeContact(contactUri);
    model->endRemoveRows();

    // Looked up again: a view reacting to the removal may have changed the rows.
    const int current = slotOf(personUri);
    if (current >= 0 && persons.at(current).isValid())
        refreshPerson(personUri);
    else
        removePersonRow(personUri);
    return true;
}

void PersonsModelPrivate::addContact(const QString &personUri, const QString &contactUri, const AbstractContact::Ptr &contact)
{
    const int slot = slotOf(personUri);
    if (slot < 0) {
        appendPerson(MetaContact(personUri, QMap<QString, AbstractContact::Ptr>{{contactUri, contact}}));
        return;
    }
    const int position = int(persons.at(slot).contactUris().size());
    model->beginInsertRows(model->index(slotIndex.rowOf(slot), 0), position, position);
    persons[slot].insertContact(contactUri, contact);
    model->endInsertRows();
    refreshPerson(personUri);
}

void PersonsModelPrivate::handleContactAdded(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    if (!contact) {
        qCWarning(lcPeopleCore) << "Source emitted contactAdded without a contact for" << contactUri;
        return;
    }
    const QString personUri = personUriOf(contactUri);
    const int slot = slotOf(personUri);
    if (slot >= 0 && persons.at(slot).contactUris().contains(contactUri)) {
        qCWarning(lcPeopleCore) << "Source emitted contactAdded for a contact we already know about " << contactUri;
        handleContactChanged(contactUri, contact);
        return;
    }
    // A merged person none of whose contacts was loaded gets its row with this one.
    addContact(personUri, contactUri, contact);
}

void PersonsModelPrivate::handleContactsAdded(const QStringList &contactUris, const AbstractContact::List &contacts)
{
    Q_ASSERT(contactUris.size() == contacts.size());
    // The persons without a row yet, in the order the per-contact path would append them.
    QList<MetaContact> fresh;
    QHash<QString, qsizetype> freshOf;
    for (qsizetype i = 0; i < contactUris.size(); ++i) {
        const QString &contactUri = contactUris.at(i);
        const AbstractContact::Ptr &contact = contacts.at(i);
        if (!contact) {
            qCWarning(lcPeopleCore) << "Source emitted contactAdded without a contact for" << contactUri;
            continue;
        }
        const QString personUri = personUriOf(contactUri);
        if (slotOf(personUri) >= 0) {
            handleContactAdded(contactUri, contact);
            continue;
        }
        const auto known = freshOf.constFind(personUri);
        if (known == freshOf.cend()) {
            freshOf.insert(personUri, fresh.size());
            fresh.append(MetaContact(personUri, QMap<QString, AbstractContact::Ptr>{{contactUri, contact}}));
        } else if (fresh.at(*known).contactUris().contains(contactUri)) {
            // Announced twice within the batch: a change of a row not shown yet, nothing to tell.
            qCWarning(lcPeopleCore) << "Source emitted contactAdded for a contact we already know about " << contactUri;
        } else {
            fresh[*known].insertContact(contactUri, contact);
        }
    }
    if (fresh.isEmpty())
        return;
    const int first = personCount();
    model->beginInsertRows(QModelIndex(), first, first + int(fresh.size()) - 1);
    for (const MetaContact &person : std::as_const(fresh))
        addPerson(person);
    model->endInsertRows();
}

void PersonsModelPrivate::handleContactChanged(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    const QString personUri = personUriOf(contactUri);
    const int slot = slotOf(personUri);
    if (slot < 0) {
        qCWarning(lcPeopleCore) << "Source emitted contactChanged for a contact we don't know about" << contactUri;
        return;
    }
    // The object may stay the same while its picture changes, or be replaced.
    photos.forget(contact.data());
    const qsizetype known = persons.at(slot).contactUris().indexOf(contactUri);
    if (known >= 0)
        photos.forget(persons.at(slot).contacts().at(known).data());
    const int position = persons[slot].updateContact(contactUri, contact);
    if (position < 0)
        return;
    const QModelIndex child = model->index(position, 0, model->index(slotIndex.rowOf(slot), 0));
    Q_EMIT model->dataChanged(child, child);
    refreshPerson(personUri);
}

void PersonsModelPrivate::handleContactRemoved(const QString &contactUri)
{
    // personOfContact keeps the contact's person should the contact come back.
    if (!takeContact(personUriOf(contactUri), contactUri))
        qCWarning(lcPeopleCore) << "Source emitted contactRemoved for a contact we don't know about" << contactUri;
}

void PersonsModelPrivate::handleContactMerged(const QString &contactUri, const QString &newPersonUri)
{
    const QString oldPersonUri = personUriOf(contactUri);
    personOfContact.insert(contactUri, newPersonUri);

    // Not loaded here: only the mapping changes.
    AbstractContact::Ptr contact;
    if (!takeContact(oldPersonUri, contactUri, &contact))
        return;
    addContact(newPersonUri, contactUri, contact);
}

void PersonsModelPrivate::handleContactUnmerged(const QString &contactUri)
{
    const QString personUri = personUriOf(contactUri);
    // The store dropped the contact's row whether or not it is loaded here.
    personOfContact.remove(contactUri);
    AbstractContact::Ptr contact;
    if (!takeContact(personUri, contactUri, &contact))
        return;
    appendPerson(MetaContact(contactUri, contact));
}

#include "moc_personsmodel_p.cpp"
