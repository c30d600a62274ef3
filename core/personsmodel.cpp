// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsmodel.h"
#include "personmanager.h"
#include "personpluginmanager.h"
#include "personsmodel_p.h"

#include <basepersonsdatasource.h>

#include <QtCore/QMetaObject>

// Q_INIT_RESOURCE must be used outside of any namespace.
static void initCoreResources()
{
    Q_INIT_RESOURCE(amicorcore);
}

using namespace Amicor;

namespace
{
// The internal identifier of a person row; a contact row carries its person's row instead.
constexpr quintptr s_personRowId = quintptr(-1);
} // namespace

PersonsModel::PersonsModel(QObject *parent)
    : QAbstractItemModel(parent)
    , d_ptr(new PersonsModelPrivate(this))
{
    Q_D(PersonsModel);
    const QList<BasePersonsDataSource *> sources = PersonPluginManager::dataSourcePlugins();
    for (BasePersonsDataSource *source : sources) {
        QSharedPointer<AllContactsMonitor> monitor = source->allContactsMonitor();
        if (!monitor)
            continue;
        // A fetch that completed before we could listen is counted from the event loop, so
        // that modelInitialized is never emitted from inside this constructor.
        if (monitor->isInitialFetchComplete()) {
            QMetaObject::invokeMethod(d, "onMonitorInitialFetchComplete", Qt::QueuedConnection,
                                      Q_ARG(bool, monitor->initialFetchSuccess()));
        } else {
            connect(monitor.data(), &AllContactsMonitor::initialFetchComplete, d,
                    &PersonsModelPrivate::onMonitorInitialFetchComplete);
        }
        d->monitors.append(monitor);
    }

    d->loadPersons();

    PersonManager *store = PersonManager::instance();
    connect(store, &PersonManager::contactAddedToPerson, d, &PersonsModelPrivate::handleContactMerged);
    connect(store, &PersonManager::contactRemovedFromPerson, d, &PersonsModelPrivate::handleContactUnmerged);

    // The library registers its resources when it loads; asking again costs nothing and
    // keeps the dummy avatar available to builds that link the library statically.
    initCoreResources();
}

PersonsModel::~PersonsModel()
{
    delete d_ptr;
}

int PersonsModel::columnCount(const QModelIndex &parent) const
{
    Q_ASSERT(checkIndex(parent));
    Q_UNUSED(parent)
    return 1;
}

int PersonsModel::rowCount(const QModelIndex &parent) const
{
    Q_ASSERT(checkIndex(parent));
    Q_D(const PersonsModel);
    if (!parent.isValid())
        return d->personCount();
    if (parent.model() != this || parent.internalId() != s_personRowId)
        return 0;
    if (parent.row() >= d->personCount())
        return 0;
    return int(d->personAt(parent.row()).contactUris().size());
}

QModelIndex PersonsModel::index(int row, int column, const QModelIndex &parent) const
{
    Q_ASSERT(checkIndex(parent));
    if (row < 0 || column < 0 || row >= rowCount(parent))
        return QModelIndex();
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) : s_personRowId);
}

QModelIndex PersonsModel::parent(const QModelIndex &index) const
{
    // checkIndex() asks parent() for the row count of the index's parent: not again here.
    Q_ASSERT(checkIndex(index, CheckIndexOption::DoNotUseParent));
    if (!index.isValid() || index.internalId() == s_personRowId)
        return QModelIndex();
    return createIndex(int(index.internalId()), 0, s_personRowId);
}

QVariant PersonsModel::data(const QModelIndex &index, int role) const
{
    // The release guards below stay: a stale index from a deleted row must not crash.
    Q_ASSERT(checkIndex(index));
    Q_D(const PersonsModel);
    if (role != FormattedNameRole && role != PhotoRole && role < PersonUriRole)
        return QVariant();
    if (index.model() != this)
        return QVariant();
    const QModelIndex parent = index.parent();
    if (index.row() < 0 || index.row() >= rowCount(parent))
        return QVariant();

    if (parent.isValid()) {
        if (role == ContactsVCardRole)
            return QVariant::fromValue(AbstractContact::List());
        const MetaContact &person = d->personAt(parent.row());
        return d->contactData(person.personUri(), person.contacts().at(index.row()), role);
    }
    const MetaContact &person = d->personAt(index.row());
    return d->contactData(person.personUri(), person.mergedContact(), role);
}

QHash<int, QByteArray> PersonsModel::roleNames() const
{
    QHash<int, QByteArray> roles = QAbstractItemModel::roleNames();
    roles.insert(PersonUriRole, QByteArrayLiteral("personUri"));
    roles.insert(PersonVCardRole, QByteArrayLiteral("personVCard"));
    roles.insert(ContactsVCardRole, QByteArrayLiteral("contactsVCard"));
    roles.insert(PhoneNumberRole, QByteArrayLiteral("phoneNumber"));
    roles.insert(PhotoImageProviderUri, QByteArrayLiteral("photoImageProviderUri"));
    return roles;
}

QModelIndex PersonsModel::indexForPersonUri(const QString &personUri) const
{
    Q_D(const PersonsModel);
    return d->personIndex(personUri);
}

bool PersonsModel::isInitialized() const
{
    Q_D(const PersonsModel);
    return d->initialized;
}

QVariant PersonsModel::contactCustomProperty(const QModelIndex &index, const QString &key) const
{
    Q_ASSERT(checkIndex(index));
    Q_D(const PersonsModel);
    if (index.model() != this)
        return QVariant();
    const QModelIndex parent = index.parent();
    if (index.row() < 0 || index.row() >= rowCount(parent))
        return QVariant();

    const AbstractContact::Ptr contact = parent.isValid()
        ? d->personAt(parent.row()).contacts().at(index.row())
        : d->personAt(index.row()).mergedContact();
    return contact ? contact->propertyValue(key) : QVariant();
}

QVariant PersonsModel::get(int row, int role)
{
    return data(index(row, 0, QModelIndex()), role);
}

#include "moc_personsmodel.cpp"
