// SPDX-License-Identifier: LGPL-2.1-or-later
// A data source that works: "healthy", with the one contact "healthy:/1".

#include <abstractcontact.h>
#include <allcontactsmonitor.h>
#include <basepersonsdatasourcev2.h>
#include <vxpluginfactory.h>

namespace
{
// Serves one fixed contact with no storage behind it. The plug-in factory registers the source,
// the source creates a monitor, and the monitor hands out a contact that knows just its name.
// Adding and deleting are refused, so the set of contacts stays the same.
class HealthyContact : public Amicor::AbstractContact
{
public:
    QVariant propertyValue(const QString &key) const override
    {
        if (key == NameProperty)
            return QStringLiteral("Healthy Person");
        return {};
    }
};

class HealthyMonitor : public Amicor::AllContactsMonitor
{
public:
    // Reported as complete already in the constructor, as there is nothing to load before
    // contacts() can answer.
    HealthyMonitor() { emitInitialFetchComplete(true); }
    QMap<QString, Amicor::AbstractContact::Ptr> contacts() override
    {
        // Each call makes a new contact object under the same URI.
        return {{QStringLiteral("healthy:/1"), Amicor::AbstractContact::Ptr(new HealthyContact)}};
    }
};
} // namespace

class HealthySource : public Amicor::BasePersonsDataSourceV2
{
public:
    explicit HealthySource(QObject *parent)
        : BasePersonsDataSourceV2(parent)
    {
    }
    QString sourceIdentifier() const override { return QStringLiteral("healthy"); }
    bool addContact(const QVariantMap &) override { return false; }
    bool deleteContact(const QString &) override { return false; }

protected:
    Amicor::AllContactsMonitor *createGlobalMonitor() override { return new HealthyMonitor; }
};

VX_DECLARE_PLUGIN(HealthySource_factory, "healthysource.json",
                            registerPlugin<HealthySource, Amicor::BasePersonsDataSourceV2>();)

#include "healthysource.moc"
