// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondata.h"

#include "amicorcore_debug_p.h"
#include "global.h"
#include "metacontact_p.h"
#include "personmanager.h"
#include "personpluginmanager.h"

#include <abstracteditablecontact.h>
#include <basepersonsdatasource.h>
#include <contactmonitor.h>

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QSharedPointer>
#include <QtGui/QImage>

namespace Amicor
{

// Turns an id into a set of contacts and keeps their merged values current. The constructor
// resolves the id through the merge store, takes a monitor for each contact from the source for
// its URI scheme, and builds a MetaContact from the contacts already there. The getters read the
// merged contact at each call, so no values are cached here. Monitor signals arrive in
// onContactChanged(), which updates the MetaContact before it emits dataChanged().
class PersonDataPrivate
{
public:
    QStringList contactUris;
    MetaContact person;
    // These strong references keep the shared monitors, and with them their change signals, alive
    // as long as this object.
    QList<QSharedPointer<ContactMonitor>> monitors;

    QVariant value(const QString &key) const { return person.mergedContact()->propertyValue(key); }
    // A proxy is not an AbstractEditableContact, so the cast gives null for a person with several
    // contacts or none.
    AbstractEditableContact *editableContact() const
    {
        return dynamic_cast<AbstractEditableContact *>(person.mergedContact().data());
    }
};

static QStringList distinctStrings(const QVariant &value)
{
    QStringList strings;
    QSet<QString> seen;
    const QVariantList list = value.toList();
    for (const QVariant &element : list) {
        QString text = element.toString();
        if (!seen.contains(text)) {
            // The text goes into the set before it is moved into the list. The first occurrence
            // keeps its place: "b", "a", "b" gives "b", "a".
            seen.insert(text);
            strings.append(std::move(text));
        }
    }
    return strings;
}

PersonData::PersonData(const QString &id, QObject *parent)
    : QObject(parent)
    , d_ptr(new PersonDataPrivate)
{
    Q_D(PersonData);
    // The default MetaContact stays in place: its URI is empty, so isValid() is false, and its
    // empty proxy lets the getters work.
    if (id.isEmpty())
        return;

    PersonManager *store = PersonManager::instance();
    const QString personUri = Amicor::isPersonUri(id) ? id : store->personUriForContact(id);
    d->contactUris = personUri.isEmpty() ? QStringList{id} : store->contactsForPersonUri(personUri);

    QMap<QString, AbstractContact::Ptr> found;
    for (const QString &contactUri : std::as_const(d->contactUris)) {
        BasePersonsDataSource *source = PersonPluginManager::dataSource(QUrl(contactUri).scheme());
        if (!source) {
            qCWarning(lcPeopleCore) << "error: creating PersonData for unknown contact" << contactUri << id;
            continue;
        }
        const QSharedPointer<ContactMonitor> monitor = source->contactMonitor(contactUri);
        d->monitors.append(monitor);
        // A contact that is not there yet is left out, but its monitor is connected all the same,
        // so onContactChanged() can add it later.
        if (const AbstractContact::Ptr contact = monitor->contact())
            found.insert(contactUri, contact);
        connect(monitor.data(), &ContactMonitor::contactChanged, this, &PersonData::onContactChanged);
    }

    // A loose contact has no person URI, so its own URI takes that place; otherwise isValid()
    // would be false for it.
    if (personUri.isEmpty() && found.size() == 1)
        d->person = MetaContact(id, found.first());
    else
        d->person = MetaContact(personUri, found);
}

PersonData::~PersonData() = default;

QString PersonData::personUri() const
{
    Q_D(const PersonData);
    return d->person.personUri();
}

QStringList PersonData::contactUris() const
{
    Q_D(const PersonData);
    return d->person.contactUris();
}

bool PersonData::isValid() const
{
    return !personUri().isEmpty();
}

QString PersonData::name() const
{
    Q_D(const PersonData);
    return d->value(AbstractContact::NameProperty).toString();
}

QString PersonData::email() const
{
    Q_D(const PersonData);
    return d->value(AbstractContact::EmailProperty).toString();
}

QString PersonData::presence() const
{
    Q_D(const PersonData);
    return d->value(AbstractContact::PresenceProperty).toString();
}

QUrl PersonData::pictureUrl() const
{
    Q_D(const PersonData);
    return d->value(AbstractContact::PictureProperty).toUrl();
}

QStringList PersonData::groups() const
{
    Q_D(const PersonData);
    return distinctStrings(d->value(AbstractContact::GroupsProperty));
}

QStringList PersonData::allEmails() const
{
    Q_D(const PersonData);
    return distinctStrings(d->value(AbstractContact::AllEmailsProperty));
}

QString PersonData::presenceIconName() const
{
    Q_D(const PersonData);
    return iconNameForPresenceString(d->value(QStringLiteral("telepathy-presence")).toString());
}

QPixmap PersonData::photo() const
{
    Q_D(const PersonData);
    QPixmap avatar;
    const QVariant picture = d->value(AbstractContact::PictureProperty);
    if (picture.canConvert<QImage>())
        avatar = QPixmap::fromImage(picture.value<QImage>());
    else if (picture.canConvert<QUrl>())
        avatar.load(picture.toUrl().toLocalFile());

    // Reached with no picture, with a null image and with a file that did not load; a URL that is
    // not local gives an empty path and ends here too.
    if (avatar.isNull())
        avatar.load(QStringLiteral(":/org.vantor.amicor/pixmaps/dummy_avatar.png"));
    return avatar;
}

bool PersonData::isEditable() const
{
    Q_D(const PersonData);
    return d->editableContact() != nullptr;
}

QVariant PersonData::contactCustomProperty(const QString &key) const
{
    Q_D(const PersonData);
    return d->value(key);
}

bool PersonData::setContactCustomProperty(const QString &key, const QVariant &value)
{
    Q_D(PersonData);
    if (AbstractEditableContact *contact = d->editableContact())
        return contact->setPropertyValue(key, value);
    return false;
}

void PersonData::onContactChanged()
{
    Q_D(PersonData);
    auto *monitor = qobject_cast<ContactMonitor *>(sender());
    if (!monitor)
        return;

    const QString uri = monitor->contactUri();
    if (const AbstractContact::Ptr contact = monitor->contact()) {
        // insertContact() refuses a URI that is already a member and updateContact() does not add
        // one, so membership decides which is called.
        if (d->person.contactUris().contains(uri))
            d->person.updateContact(uri, contact);
        else
            d->person.insertContact(uri, contact);
    } else {
        // If the URI was no member, this changes nothing, yet dataChanged() is still emitted.
        d->person.removeContact(uri);
    }
    Q_EMIT dataChanged();
}

} // namespace Amicor

#include "moc_persondata.cpp"
