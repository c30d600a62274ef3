// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// An in-memory data source whose monitor the test drives by hand.

#include <abstracteditablecontact.h>
#include <allcontactsmonitor.h>
#include <basepersonsdatasourcev2.h>

#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

class FakeContact : public Amicor::AbstractEditableContact
{
public:
    explicit FakeContact(const QVariantMap &properties = {})
        : m_properties(properties)
    {
    }

    QVariant propertyValue(const QString &key) const override { return m_properties.value(key); }

    bool setPropertyValue(const QString &key, const QVariant &value) override
    {
        if (readOnly)
            return false;
        m_properties.insert(key, value);
        return true;
    }

    // Changes in place, as a source does before it reports contactChanged.
    void setProperty(const QString &key, const QVariant &value) { m_properties.insert(key, value); }

    bool readOnly = false;

private:
    QVariantMap m_properties;
};

class FakeMonitor : public Amicor::AllContactsMonitor
{
    Q_OBJECT
public:
    QMap<QString, Amicor::AbstractContact::Ptr> contacts() override { return m_contacts; }

    // Fills the set without announcing, as a source does while loading.
    void preload(const QString &uri, const Amicor::AbstractContact::Ptr &contact) { m_contacts.insert(uri, contact); }

    void add(const QString &uri, const Amicor::AbstractContact::Ptr &contact)
    {
        m_contacts.insert(uri, contact);
        Q_EMIT contactAdded(uri, contact);
    }
    void change(const QString &uri)
    {
        Q_EMIT contactChanged(uri, m_contacts.value(uri));
    }
    void remove(const QString &uri)
    {
        m_contacts.remove(uri);
        Q_EMIT contactRemoved(uri);
    }
    void completeFetch(bool success = true) { emitInitialFetchComplete(success); }

private:
    QMap<QString, Amicor::AbstractContact::Ptr> m_contacts;
};

// A source named \a id. When \a completeInConstructor is set, each new monitor reports its
// initial fetch complete (with \a success) before anybody can connect.
class FakeDataSource : public Amicor::BasePersonsDataSourceV2
{
    Q_OBJECT
public:
    explicit FakeDataSource(const QString &id, bool completeInConstructor = true, bool success = true)
        : m_id(id)
        , m_completeInConstructor(completeInConstructor)
        , m_success(success)
    {
    }

    QString sourceIdentifier() const override { return m_id; }

    // The monitor currently alive (made through allContactsMonitor()), for the test to drive.
    FakeMonitor *monitor() const { return m_monitor.data(); }

    // Contacts every new monitor starts with.
    QMap<QString, Amicor::AbstractContact::Ptr> initialContacts;

    bool addContact(const QVariantMap &properties) override
    {
        addedContacts.append(properties);
        return acceptEdits;
    }
    bool deleteContact(const QString &uri) override
    {
        deletedUris.append(uri);
        return acceptEdits;
    }

    QList<QVariantMap> addedContacts;
    QStringList deletedUris;
    bool acceptEdits = true;
    int globalMonitorsMade = 0;
    int contactMonitorsMade = 0;

protected:
    Amicor::AllContactsMonitor *createGlobalMonitor() override
    {
        ++globalMonitorsMade;
        auto *monitor = new FakeMonitor;
        for (auto it = initialContacts.cbegin(); it != initialContacts.cend(); ++it)
            monitor->preload(it.key(), it.value());
        if (m_completeInConstructor)
            monitor->completeFetch(m_success);
        m_monitor = monitor;
        return monitor;
    }
    Amicor::ContactMonitor *createContactMonitor(const QString &contactUri) override
    {
        ++contactMonitorsMade;
        return BasePersonsDataSourceV2::createContactMonitor(contactUri);
    }

private:
    QString m_id;
    bool m_completeInConstructor;
    bool m_success;
    QPointer<FakeMonitor> m_monitor;
};

inline Amicor::AbstractContact::Ptr fakeContact(const QVariantMap &properties)
{
    return Amicor::AbstractContact::Ptr(new FakeContact(properties));
}
