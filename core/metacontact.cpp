// SPDX-License-Identifier: LGPL-2.1-or-later
#include "metacontact_p.h"
#include "amicorcore_debug_p.h"
#include "metacontactproxy_p.h"

namespace Amicor
{
// Holds one person as two parallel lists, URIs and contacts, plus a merged contact derived from
// them. Copies of a MetaContact share this data until one of them is written to. Additions and
// removals change the lists first and then call rebuildMergedContact(), because a proxy keeps the
// member list it was built with and would go on answering for the old members.
class MetaContactData : public QSharedData
{
public:
    // Appends a member unless its URI is one already; its position, or -1.
    int insert(const QString &contactUri, const AbstractContact::Ptr &contact)
    {
        if (contactUris.contains(contactUri))
            return -1;
        // Both lists grow together, so one index names a URI and its contact: the first member
        // gets 0, the second 1.
        contactUris.append(contactUri);
        contacts.append(contact);
        return int(contacts.size() - 1);
    }

    // A single member answers for the person itself; anything else needs a proxy. The
    // proxy shares the member list, so no contact is copied.
    void rebuildMergedContact()
    {
        // No members also leads to a proxy, so mergedContact() has an object to return for an
        // empty person.
        if (contacts.size() == 1)
            mergedContact = contacts.constFirst();
        else
            mergedContact = AbstractContact::Ptr(new MetaContactProxy(contacts));
    }

    QString personUri;
    QStringList contactUris;
    AbstractContact::List contacts;
    AbstractContact::Ptr mergedContact;
};
} // namespace Amicor

using namespace Amicor;

MetaContact::MetaContact()
    : d(new MetaContactData)
{
    d->rebuildMergedContact();
}

MetaContact::MetaContact(const QString &contactUri, const AbstractContact::Ptr &contact)
    : d(new MetaContactData)
{
    d->personUri = contactUri;
    d->insert(contactUri, contact);
    d->rebuildMergedContact();
}

// A QMap iterates by key, so the members start out in URI order, and that order decides which
// contact a proxy asks first.
MetaContact::MetaContact(const QString &personUri, const QMap<QString, AbstractContact::Ptr> &contacts)
    : d(new MetaContactData)
{
    d->personUri = personUri;
    d->contactUris.reserve(contacts.size());
    d->contacts.reserve(contacts.size());
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it)
        d->insert(it.key(), it.value());
    d->rebuildMergedContact();
}

MetaContact::MetaContact(const MetaContact &other) = default;
// Moved without touching the shared data: rows made on the pool are taken over as they are.
MetaContact::MetaContact(MetaContact &&other) noexcept = default;
MetaContact &MetaContact::operator=(const MetaContact &other) = default;
MetaContact &MetaContact::operator=(MetaContact &&other) noexcept = default;
MetaContact::~MetaContact() = default;

QString MetaContact::personUri() const
{
    return d->personUri;
}

QStringList MetaContact::contactUris() const
{
    return d->contactUris;
}

AbstractContact::List MetaContact::contacts() const
{
    return d->contacts;
}

AbstractContact::Ptr MetaContact::contact(const QString &contactUri) const
{
    const qsizetype position = d->contactUris.indexOf(contactUri);
    return position < 0 ? AbstractContact::Ptr() : d->contacts.at(position);
}

const AbstractContact::Ptr &MetaContact::mergedContact() const
{
    return d->mergedContact;
}

bool MetaContact::isValid() const
{
    return !d->contacts.isEmpty();
}

int MetaContact::insertContact(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    // Reading through constData() avoids the detach that a non-const d-> makes, so a refused
    // insert does not copy shared data.
    if (d.constData()->contactUris.contains(contactUri)) {
        qCWarning(lcPeopleCore) << "Inserting an already-present contact" << contactUri;
        return -1;
    }
    const int position = d->insert(contactUri, contact);
    d->rebuildMergedContact();
    return position;
}

int MetaContact::updateContact(const QString &contactUri, const AbstractContact::Ptr &contact)
{
    // The source changed the object this person already holds, so the merged contact
    // already answers with the new values; \a contact only names the change.
    Q_UNUSED(contact)
    const int position = int(d.constData()->contactUris.indexOf(contactUri));
    if (position < 0)
        qCWarning(lcPeopleCore) << "contact not part of the metacontact";
    return position;
}

int MetaContact::removeContact(const QString &contactUri)
{
    const int position = int(d.constData()->contactUris.indexOf(contactUri));
    if (position < 0)
        return -1;
    d->contactUris.removeAt(position);
    d->contacts.removeAt(position);
    // Going from two members to one replaces the proxy with the remaining contact itself; removing
    // the last one leaves an empty proxy.
    d->rebuildMergedContact();
    return position;
}
