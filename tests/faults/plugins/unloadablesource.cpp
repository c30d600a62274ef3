// SPDX-License-Identifier: LGPL-2.1-or-later
// A data source whose metadata reads fine but whose file can't be loaded: it needs a
// symbol that nobody defines.

#include <allcontactsmonitor.h>
#include <basepersonsdatasourcev2.h>
#include <vxpluginfactory.h>

extern int faultsSymbolThatDoesNotExist;

class UnloadableSource : public Amicor::BasePersonsDataSourceV2
{
public:
    explicit UnloadableSource(QObject *parent)
        : BasePersonsDataSourceV2(parent)
    {
    }
    QString sourceIdentifier() const override { return QString::number(faultsSymbolThatDoesNotExist); }
    bool addContact(const QVariantMap &) override { return false; }
    bool deleteContact(const QString &) override { return false; }

protected:
    Amicor::AllContactsMonitor *createGlobalMonitor() override { return nullptr; }
};

VX_DECLARE_PLUGIN(UnloadableSource_factory, "unloadablesource.json",
                            registerPlugin<UnloadableSource, Amicor::BasePersonsDataSourceV2>();)

#include "unloadablesource.moc"
