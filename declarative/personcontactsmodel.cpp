// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personcontactsmodel.h"

#include "contactfields_p.h"

#include <abstracteditablecontact.h>
#include <apartstore.h>
#include <contactmonitor.h>
#include <persondata.h>
#include <personmanager.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QSharedPointer>

#include <optional>

// Shows the contacts of a followed person, or a single followed contact, as rows that each hold a
// monitor for changes. Rows, name and e-mail address are rebuilt together in reload(), reached
// from setPersonUri(), a monitor's contactChanged and the store's merge signals. When the person's
// identity changes, follow() must move personUri first, since reload() reads it. data() and
// phoneNumber() read the contacts through the monitors on demand, while unmerge() and markApart()
// go to the stores and leave the rows alone.
struct ContactRow {
    QString uri;
    QSharedPointer<Amicor::ContactMonitor> monitor;
};

class PersonContactsModelPrivate
{
public:
    explicit PersonContactsModelPrivate(PersonContactsModel *q)
        : q_ptr(q)
    {
    }

    void reload();
    void follow(const QString &uri);
    void onContactAddedToPerson(const QString &contactUri, const QString &newPersonUri);
    void onContactRemovedFromPerson(const QString &contactUri);
    bool hasContact(const QString &contactUri) const;

    PersonContactsModel *const q_ptr;
    Q_DECLARE_PUBLIC(PersonContactsModel)

    QString personUri;
    QString name;
    QString email;
    // Made when first asked for: the number may need the card parsed, and a list row
    // asks for it only for a person without an e-mail address.
    mutable std::optional<QString> phoneNumber;
    // Set when unmerge() or markApart() fails and not cleared by a later success, so it has a
    // meaning only right after one of them returned false.
    QString errorString;
    QList<ContactRow> rows;
};

bool PersonContactsModelPrivate::hasContact(const QString &contactUri) const
{
    return std::any_of(rows.cbegin(), rows.cend(), [&](const ContactRow &row) { return row.uri == contactUri; });
}

// One reset per change: a person has a handful of contacts, and a merge or an edit may
// change any number of their rows at once.
void PersonContactsModelPrivate::reload()
{
    Q_Q(PersonContactsModel);
    const int oldCount = rows.size();
    q->beginResetModel();
    for (const ContactRow &row : std::as_const(rows)) {
        // The monitor is shared and may outlive its row. Still connected, it would go on calling
        // reload(), and twice per change once the same monitor was taken up again below.
        if (row.monitor)
            QObject::disconnect(row.monitor.data(), nullptr, q, nullptr);
    }
    rows.clear();
    name.clear();
    email.clear();
    phoneNumber.reset();
    if (!personUri.isEmpty()) {
        const Amicor::PersonData person(personUri);
        name = person.name();
        const QStringList uris = person.contactUris();
        for (const QString &uri : uris) {
            ContactRow row{uri, ContactFields::monitor(uri)};
            // A URI without a contact is passed over, so three URIs with one contact missing give
            // two rows.
            if (!row.monitor || !row.monitor->contact())
                continue;
            QObject::connect(row.monitor.data(), &Amicor::ContactMonitor::contactChanged, q, [this] { reload(); });
            // The first address found wins, in the order of contactUris(): if the first contact
            // has none and the next two have one each, the second contact's is kept.
            if (email.isEmpty())
                email = ContactFields(row.monitor->contact()).email();
            rows.append(row);
        }
    }
    q->endResetModel();
    if (rows.size() != oldCount)
        Q_EMIT q->countChanged();
    // Sent even when the count is the same, because name, email and phoneNumber notify through it.
    Q_EMIT q->contactsChanged();
}

void PersonContactsModelPrivate::follow(const QString &uri)
{
    Q_Q(PersonContactsModel);
    if (uri == personUri)
        return;
    // Stored before the signal, so handlers read the new URI; the rows remain the old ones until
    // the caller runs reload().
    personUri = uri;
    Q_EMIT q->personUriChanged();
}

void PersonContactsModelPrivate::onContactAddedToPerson(const QString &contactUri, const QString &newPersonUri)
{
    if (newPersonUri == personUri) {
        reload();
    } else if (contactUri == personUri || hasContact(contactUri)) {
        follow(newPersonUri);
        reload();
    }
}

void PersonContactsModelPrivate::onContactRemovedFromPerson(const QString &contactUri)
{
    // The signal handler gets no person, so the rows decide whether the removal concerns this
    // model.
    if (!hasContact(contactUri))
        return;
    // The rows still show the state before the removal, so they can name the remaining contacts
    // even when the person no longer exists.
    QStringList others;
    for (const ContactRow &row : std::as_const(rows)) {
        if (row.uri != contactUri)
            others.append(row.uri);
    }
    // The person may be gone with its last merge: what is left of it is its contacts.
    if (!Amicor::PersonData(personUri).isValid() && !others.isEmpty()) {
        // With rows A and B of a person that is gone, removing B leaves A: the model moves to the
        // person the store gives for A, or to A's own URI when it gives none.
        const QString next = PersonManager::instance()->personUriForContact(others.constFirst());
        follow(next.isEmpty() ? others.constFirst() : next);
    }
    reload();
}

PersonContactsModel::PersonContactsModel(QObject *parent)
    : QAbstractListModel(parent)
    , d_ptr(new PersonContactsModelPrivate(this))
{
    PersonManager *store = PersonManager::instance();
    connect(store, &PersonManager::contactAddedToPerson, this, [this](const QString &contactUri, const QString &newPersonUri) {
        d_ptr->onContactAddedToPerson(contactUri, newPersonUri);
    });
    connect(store, &PersonManager::contactRemovedFromPerson, this, [this](const QString &contactUri) {
        d_ptr->onContactRemovedFromPerson(contactUri);
    });
}

PersonContactsModel::~PersonContactsModel() = default;

QString PersonContactsModel::personUri() const
{
    return d_ptr->personUri;
}

void PersonContactsModel::setPersonUri(const QString &uri)
{
    Q_D(PersonContactsModel);
    if (uri == d->personUri)
        return;
    d->follow(uri);
    d->reload();
}

QString PersonContactsModel::name() const
{
    return d_ptr->name;
}

QString PersonContactsModel::email() const
{
    return d_ptr->email;
}

QString PersonContactsModel::phoneNumber() const
{
    Q_D(const PersonContactsModel);
    if (!d->phoneNumber) {
        // Holds an empty string before the search starts, so a person without a number is searched
        // once, not at each read. reload() resets it.
        d->phoneNumber.emplace();
        for (const ContactRow &row : d->rows) {
            *d->phoneNumber = ContactFields(row.monitor->contact()).phoneNumber();
            if (!d->phoneNumber->isEmpty())
                break;
        }
    }
    return *d->phoneNumber;
}

int PersonContactsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d_ptr->rows.size();
}

QVariant PersonContactsModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(index.isValid() ? index.model() == this : true);
    Q_D(const PersonContactsModel);
    if (!index.isValid() || index.row() >= d->rows.size())
        return {};
    const ContactRow &row = d->rows.at(index.row());
    const Amicor::AbstractContact::Ptr contact = row.monitor->contact();
    if (!contact)
        return {};
    switch (role) {
    case ContactUriRole:
        return row.uri;
    case SourceRole:
        return ContactFields::source(row.uri);
    case FileRole:
        return ContactFields::cardFile(row.uri);
    case EditableRole:
        return bool(dynamic_cast<Amicor::AbstractEditableContact *>(contact.data()));
    case Qt::DisplayRole:
    case NameRole:
    case EmailsRole:
    case PhoneNumbersRole:
    case AddressesRole:
    case OrganizationRole:
    case TitleRole:
    case BirthdayRole:
    case NoteRole:
        // The role number is handed on unchanged, so ContactFields::value() depends on the values
        // of Role.
        return ContactFields(contact).value(role == Qt::DisplayRole ? NameRole : role);
    }
    return {};
}

QHash<int, QByteArray> PersonContactsModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {ContactUriRole, "contactUri"},
        {NameRole, "name"},
        {EmailsRole, "emails"},
        {PhoneNumbersRole, "phoneNumbers"},
        {AddressesRole, "addresses"},
        {OrganizationRole, "organization"},
        {TitleRole, "title"},
        {BirthdayRole, "birthday"},
        {NoteRole, "note"},
        {SourceRole, "source"},
        {FileRole, "file"},
        {EditableRole, "editable"},
    };
}

QString PersonContactsModel::contactUri(int row) const
{
    Q_D(const PersonContactsModel);
    return row >= 0 && row < d->rows.size() ? d->rows.at(row).uri : QString();
}

bool PersonContactsModel::unmerge(int row)
{
    Q_D(PersonContactsModel);
    const QString uri = contactUri(row);
    if (uri.isEmpty()) {
        d->errorString = QCoreApplication::translate("PersonContactsModel", "There is no such contact.");
        return false;
    }
    PersonManager *store = PersonManager::instance();
    // The rows are not touched on success; they change when the store emits
    // contactRemovedFromPerson.
    if (!store->unmergeContact(uri)) {
        d->errorString = store->errorString();
        return false;
    }
    return true;
}

bool PersonContactsModel::markApart(int row, int otherRow)
{
    Q_D(PersonContactsModel);
    const QString uri = contactUri(row);
    const QString other = contactUri(otherRow);
    // contactUri() gives an empty string for a row out of range, and markApart(1, 1) fails on the
    // equal URIs.
    if (uri.isEmpty() || other.isEmpty() || uri == other) {
        d->errorString = QCoreApplication::translate("PersonContactsModel", "Choose two different contacts.");
        return false;
    }
    if (!Amicor::ApartStore::instance()->markApart(uri, {other})) {
        d->errorString = QCoreApplication::translate("PersonContactsModel", "The contacts could not be marked as different people.");
        return false;
    }
    return true;
}

QString PersonContactsModel::errorString() const
{
    return d_ptr->errorString;
}
