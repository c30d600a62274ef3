// SPDX-License-Identifier: LGPL-2.1-or-later
#include "amicorcore_debug_p.h"
#include "personmanager.h"
#include "personsmodel.h"
#include "personsmodel_p.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

using namespace Amicor;

namespace
{
// The first step of this chain that yields a picture answers; the dummy avatar is the last.
QVariant photoOf(const AbstractContact::Ptr &contact)
{
    // A variant can convert to a type and still hold an empty picture, so each step below tests
    // for null as well and hands over to the next one.
    const QVariant picture = contact->propertyValue(AbstractContact::PictureProperty);
    if (picture.canConvert<QImage>()) {
        const QImage image = picture.value<QImage>();
        if (!image.isNull())
            return image;
    }
    if (picture.canConvert<QPixmap>()) {
        const QPixmap pixmap = picture.value<QPixmap>();
        if (!pixmap.isNull())
            return pixmap;
    }
    if (picture.canConvert<QUrl>()) {
        const QUrl url = picture.toUrl();
        // Remote URLs are not fetched here: a contact with nothing but a web address for its
        // picture gets the dummy avatar.
        if (url.isLocalFile()) {
            const QPixmap pixmap(url.toLocalFile());
            if (!pixmap.isNull())
                return pixmap;
        }
    }
    return QPixmap(QStringLiteral(":/org.vantor.amicor/pixmaps/dummy_avatar.png"));
}

// The avatar image provider decodes the person URI from the Base64 part. The random tail
// makes every answer a new URI, so that QML does not serve a stale cached picture.
QString photoProviderUri(const QString &personUri)
{
    return QLatin1String("image://amicor-avatar/") + QString::fromLatin1(personUri.toUtf8().toBase64())
        + QLatin1Char('#') + QString::number(QRandomGenerator::system()->generate());
}
} // namespace

// The model is kept as a plain pointer and is not made the QObject parent, so it does not delete
// this object as one of its children.
PersonsModelPrivate::PersonsModelPrivate(PersonsModel *model)
    : QObject(nullptr)
    , model(model)
{
}

PersonsModelPrivate::~PersonsModelPrivate() = default;

// Expects one call per monitor. With two monitors of which the first fails, the first call only
// raises the count to 1 and notes the failure; the second reaches 2 and emits
// modelInitialized(false).
void PersonsModelPrivate::onMonitorInitialFetchComplete(bool success)
{
    ++completedFetches;
    if (!success)
        fetchFailed = true;
    // Completions are counted, not monitors: once past the count, nothing is announced again.
    if (completedFetches == monitors.size()) {
        // Set before the signal, so that a slot connected to it already sees an initialized model.
        initialized = true;
        Q_EMIT model->modelInitialized(!fetchFailed);
    }
}

// Builds the rows in two rounds: first the merged persons, then one person for each contact left
// over. With contacts a, b and c loaded and a person P merging a, b and d, the rows are P (holding
// a and b) and c, while d is only noted in personOfContact. A second run would append rows again
// and connect the monitors twice.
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
    // Null contacts go before any row is made, so the MetaContacts below are built from real
    // contacts only. erase() returns the following iterator, which is why only the other branch
    // advances.
    for (auto it = contacts.begin(); it != contacts.end();) {
        if (it.value()) {
            ++it;
            continue;
        }
        qCWarning(lcPeopleCore) << "Source holds no contact for" << it.key();
        it = contacts.erase(it);
    }

    const QMultiHash<QString, QString> merges = PersonManager::instance()->allPersons();
    personOfContact.reserve(merges.size());
    // The hash has one entry per merged contact; taking its unique keys visits each person once.
    const QStringList personUris = merges.uniqueKeys();
    for (const QString &personUri : personUris) {
        QMap<QString, AbstractContact::Ptr> members;
        const auto range = merges.equal_range(personUri);
        for (auto it = range.first; it != range.second; ++it) {
            // Noted even when the contact is not loaded, so that handleContactAdded() puts it
            // under the right person if it appears later.
            personOfContact.insert(it.value(), personUri);
            const auto found = contacts.constFind(it.value());
            if (found != contacts.cend()) {
                members.insert(found.key(), found.value());
                // Taking merged contacts out leaves exactly the unmerged ones for the second
                // round; otherwise they would get a row of their own as well.
                contacts.erase(found);
            }
        }
        // A person none of whose contacts is loaded gets its row when one of them turns up.
        if (!members.isEmpty())
            appendPerson(MetaContact(personUri, members));
    }

    persons.reserve(persons.size() + contacts.size());
    // An unmerged contact lends its own URI to its person, which is what personUriOf() falls back
    // on.
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it)
        appendPerson(MetaContact(it.key(), it.value()));

    // Connected once the rows stand, because the handlers look up persons in them to tell a new
    // contact from a known one.
    for (const QSharedPointer<AllContactsMonitor> &monitor : std::as_const(monitors)) {
        AllContactsMonitor *m = monitor.data();
        connect(m, &AllContactsMonitor::contactAdded, this, &PersonsModelPrivate::handleContactAdded);
        connect(m, &AllContactsMonitor::contactChanged, this, &PersonsModelPrivate::handleContactChanged);
        connect(m, &AllContactsMonitor::contactRemoved, this, &PersonsModelPrivate::handleContactRemoved);
    }
}

// New persons go to the end, so no existing row moves.
void PersonsModelPrivate::appendPerson(const MetaContact &person)
{
    const int row = int(persons.size());
    model->beginInsertRows(QModelIndex(), row, row);
    persons.append(person);
    // A persistent index follows its row: with rows A, B and C, removing B takes C's entry from 2
    // to 1 with no renumbering here. It is stored before endInsertRows(), so that a slot reacting
    // to the insertion already finds the person.
    rowOfPerson.insert(person.personUri(), QPersistentModelIndex(model->index(row, 0)));
    model->endInsertRows();
}

// Does nothing for a person without a row, so callers may use it when the row is perhaps gone
// already.
void PersonsModelPrivate::removePersonRow(const QString &personUri)
{
    const auto it = rowOfPerson.find(personUri);
    if (it == rowOfPerson.end() || !it->isValid())
        return;
    // Read before the erase, which invalidates the iterator.
    const int row = it->row();
    // Dropped before the removal starts, so that Qt doesn't carry it through the removal.
    rowOfPerson.erase(it);
    model->beginRemoveRows(QModelIndex(), row, row);
    persons.removeAt(row);
    model->endRemoveRows();
}

// Names no roles in the signal, which tells views that any of the row's data may have changed. A
// person without a row is passed over.
void PersonsModelPrivate::refreshPerson(const QString &personUri)
{
    const QModelIndex index = personIndex(personUri);
    if (index.isValid())
        Q_EMIT model->dataChanged(index, index);
}

// A contact with no entry in the map was never merged, or was unmerged, and is its own person.
QString PersonsModelPrivate::personUriOf(const QString &contactUri) const
{
    return personOfContact.value(contactUri, contactUri);
}

// Gives an invalid index for a person without a row. The result is a plain index, so look it up
// again after rows have changed.
QModelIndex PersonsModelPrivate::personIndex(const QString &personUri) const
{
    const auto it = rowOfPerson.constFind(personUri);
    return it == rowOfPerson.cend() ? QModelIndex() : QModelIndex(*it);
}

// The values come from the contact passed in, but the person URI, the avatar URI and the contact
// list belong to the person as a whole.
QVariant PersonsModelPrivate::contactData(const QString &personUri, const AbstractContact::Ptr &contact, int role) const
{
    if (!contact)
        return QVariant();
    switch (role) {
    case PersonsModel::FormattedNameRole:
        return contact->propertyValue(AbstractContact::NameProperty);
    case PersonsModel::PhotoRole:
        return photoOf(contact);
    case PersonsModel::PersonUriRole:
        return personUri;
    case PersonsModel::PersonVCardRole:
        return QVariant::fromValue(contact);
    case PersonsModel::ContactsVCardRole: {
        const QModelIndex index = personIndex(personUri);
        // Without a row the answer is an empty list, not an invalid variant, so the caller can
        // read the same type either way.
        return QVariant::fromValue(index.isValid() ? persons.at(index.row()).contacts() : AbstractContact::List());
    }
    case PersonsModel::GroupsRole:
        return contact->propertyValue(AbstractContact::GroupsProperty);
    case PersonsModel::PhoneNumberRole:
        return contact->propertyValue(AbstractContact::PhoneNumberProperty);
    case PersonsModel::PhotoImageProviderUri:
        return photoProviderUri(personUri);
    default:
        return QVariant();
    }
}

// Takes one contact out of a person and then refreshes or removes the person's row. The person
// index must be valid, since its row is used unchecked. False means that the person does not hold
// the contact and that nothing changed.
bool PersonsModelPrivate::takeContact(const QModelIndex &person, const QString &contactUri, AbstractContact::Ptr *taken)
{
    const int row = person.row();
    // The place in contactUris() serves both as the child row and as the place in contacts(), so
    // the two lists must keep the same order.
    const int position = int(persons.at(row).contactUris().indexOf(contactUri));
    if (position < 0)
        return false;
    // Keep the person URI: the person row may go with its last contact.
    const QString personUri = persons.at(row).personUri();
    // Fetched before the removal, after which the person no longer holds it.
    if (taken)
        *taken = persons.at(row).contacts().at(position);

    model->beginRemoveRows(person, position, position);
    persons[row].removeContact(contactUri);
    model->endRemoveRows();

    // Looked up again: a view reacting to the removal may have changed the rows.
    const QModelIndex current = personIndex(personUri);
    // A person still valid without the contact keeps its row, whose data may now differ. If the
    // row has gone meanwhile, removePersonRow() finds nothing to do.
    if (current.isValid() && persons.at(current.row()).isValid())
        refreshPerson(personUri);
    else
        removePersonRow(personUri);
    return true;
}

void PersonsModelPrivate::addContact(const QString &personUri, const QString &contactUri, const AbstractContact::Ptr &contact)
{
    const QModelIndex person = personIndex(personUri);
    if (!person.isValid()) {
        // The new row arrives with its contact already inside, so no separate insertion of a child
        // is announced.
        appendPerson(MetaContact(personUri, QMap<QString, AbstractContact::Ptr>{{contactUri, contact}}));
        return;
    }
    // The contact is announced as the last child, so insertContact() has to put it there.
    const int position = int(persons.at(person.row()).contactUris().size());
    model->beginInsertRows(person, position, position);
    persons[person.row()].insertContact(contactUri, contact);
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
    const QModelIndex person = personIndex(personUri);
    // Asks the person's own list, not personOfContact: that map also names contacts that are not
    // loaded.
    if (person.isValid() && persons.at(person.row()).contactUris().contains(contactUri)) {
        qCWarning(lcPeopleCore) << "Source emitted contactAdded for a contact we already know about " << contactUri;
        handleContactChanged(contactUri, contact);
        return;
    }
    // A merged person none of whose contacts was loaded gets its row with this one.
    addContact(personUri, contactUri, contact);
}

void PersonsModelPrivate::handleContactChanged(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    const QString personUri = personUriOf(contactUri);
    const QModelIndex person = personIndex(personUri);
    if (!person.isValid()) {
        qCWarning(lcPeopleCore) << "Source emitted contactChanged for a contact we don't know about" << contactUri;
        return;
    }
    // A negative position means that the person has a row but does not hold this contact, as when
    // another contact of a merged person is loaded and this one is not.
    const int position = persons[person.row()].updateContact(contactUri, contact);
    if (position < 0)
        return;
    const QModelIndex child = model->index(position, 0, person);
    Q_EMIT model->dataChanged(child, child);
    // The person row is announced too, as its data draws on its contacts.
    refreshPerson(personUri);
}

void PersonsModelPrivate::handleContactRemoved(const QString &contactUri)
{
    // personOfContact keeps the contact's person should the contact come back.
    const QModelIndex person = personIndex(personUriOf(contactUri));
    if (!person.isValid() || !takeContact(person, contactUri))
        qCWarning(lcPeopleCore) << "Source emitted contactRemoved for a contact we don't know about" << contactUri;
}

// Moves a contact between persons. If c stands alone and is merged into P, the map gets c under P,
// row c goes with its only contact, and c becomes a child of P, or the first contact of a new row
// P.
void PersonsModelPrivate::handleContactMerged(const QString &contactUri, const QString &newPersonUri)
{
    // Read before the map is overwritten; afterwards the contact's present row could no longer be
    // found.
    const QString oldPersonUri = personUriOf(contactUri);
    personOfContact.insert(contactUri, newPersonUri);

    // Not loaded here: only the mapping changes.
    const QModelIndex oldPerson = personIndex(oldPersonUri);
    AbstractContact::Ptr contact;
    // Taken out before it is added, so the contact is not listed under two persons at once.
    if (!oldPerson.isValid() || !takeContact(oldPerson, contactUri, &contact))
        return;
    addContact(newPersonUri, contactUri, contact);
}

void PersonsModelPrivate::handleContactUnmerged(const QString &contactUri)
{
    // Looked up while the map still names the merged person; once the entry is removed,
    // personUriOf() answers with the contact's own URI.
    const QModelIndex person = personIndex(personUriOf(contactUri));
    // The store dropped the contact's row whether or not it is loaded here.
    personOfContact.remove(contactUri);
    AbstractContact::Ptr contact;
    if (!person.isValid() || !takeContact(person, contactUri, &contact))
        return;
    // The contact is its own person again, under its own URI, in a new row at the end.
    appendPerson(MetaContact(contactUri, contact));
}

#include "moc_personsmodel_p.cpp"
