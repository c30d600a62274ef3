// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavcontactsmonitor.h"

#include "carddavcontact.h"

#include <carddavengine_p.h>

#include <QtConcurrent/QtConcurrentMap>

using Amicor::AbstractContact;

CardDavContactsMonitor::CardDavContactsMonitor()
{
    CardDavEngine *engine = CardDavEngine::instance();
    const QList<QPair<QString, QByteArray>> cards = engine->cachedCards();
    // Parsed on the pool (entries are plain values); the contacts are made here, in order.
    const QList<VxContacts::Addressee> entries = QtConcurrent::blockingMapped<QList<VxContacts::Addressee>>(
        cards, [](const QPair<QString, QByteArray> &card) { return VxContacts::VCardConverter().parseVCard(card.second); });
    for (qsizetype i = 0; i < cards.size(); ++i)
        m_contacts.insert(cards.at(i).first, AbstractContact::Ptr(new CardDavContact(cards.at(i).first, entries.at(i))));
    emitInitialFetchComplete(true);

    connect(engine, &CardDavEngine::cardAdded, this, &CardDavContactsMonitor::onCardAdded);
    connect(engine, &CardDavEngine::cardChanged, this, &CardDavContactsMonitor::onCardAdded);
    connect(engine, &CardDavEngine::cardRemoved, this, &CardDavContactsMonitor::onCardRemoved);
    engine->startPeriodicSync();
}

CardDavContactsMonitor::~CardDavContactsMonitor() = default;

QMap<QString, AbstractContact::Ptr> CardDavContactsMonitor::contacts()
{
    return m_contacts;
}

void CardDavContactsMonitor::onCardAdded(const QString &uri, const QByteArray &vcard)
{
    const VxContacts::Addressee entry = m_converter.parseVCard(vcard);
    const auto it = std::as_const(m_contacts).find(uri);
    if (it == m_contacts.cend()) {
        const AbstractContact::Ptr contact(new CardDavContact(uri, entry));
        m_contacts.insert(uri, contact);
        Q_EMIT contactAdded(uri, contact);
        return;
    }
    // Changed in place: holders of the contact see the new card at once.
    static_cast<CardDavContact *>(it.value().data())->setEntry(entry);
    Q_EMIT contactChanged(uri, it.value());
}

void CardDavContactsMonitor::onCardRemoved(const QString &uri)
{
    if (!m_contacts.contains(uri))
        return;
    m_contacts.remove(uri);
    Q_EMIT contactRemoved(uri);
}

#include "moc_carddavcontactsmonitor.cpp"
