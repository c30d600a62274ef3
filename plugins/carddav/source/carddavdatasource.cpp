// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavdatasource.h"

#include "carddavcontactsmonitor.h"

#include <carddaveditjob.h>
#include <carddavengine_p.h>

#include <vxpluginfactory.h>

using Amicor::AbstractContact;

// Connects the persons framework to the process-wide CardDavEngine. Contacts are read through the
// monitor made here, while additions and deletions are checked first and then started as edit
// jobs. Their true result means started, and the outcome arrives later through the engine's
// editFinished(), passed on as this object's own signal.
CardDavDataSource::CardDavDataSource(QObject *parent)
    : BasePersonsDataSourceV2(parent)
{
    connect(CardDavEngine::instance(), &CardDavEngine::editFinished, this, &CardDavDataSource::editFinished);
}

CardDavDataSource::~CardDavDataSource() = default;

QString CardDavDataSource::sourceIdentifier() const
{
    return QStringLiteral("carddav");
}

Amicor::AllContactsMonitor *CardDavDataSource::createGlobalMonitor()
{
    return new CardDavContactsMonitor;
}

bool CardDavDataSource::addContact(const QVariantMap &properties)
{
    const QByteArray vcard = properties.value(AbstractContact::VCardProperty).toByteArray();
    CardDavEngine *engine = CardDavEngine::instance();
    const QStringList accounts = engine->accountIds();
    // The empty list is ruled out before constFirst(), which needs an element. The first account
    // alone is checked, since new cards go there.
    if (vcard.isEmpty() || accounts.isEmpty() || !engine->canGetPassword(accounts.constFirst()))
        return false;
    Amicor::CardDavEditJob::addCard(vcard)->start();
    return true;
}

bool CardDavDataSource::deleteContact(const QString &uri)
{
    // Refused at once what can only fail: no such card, or no way to a password.
    if (!CardDavEngine::instance()->canEdit(uri))
        return false;
    Amicor::CardDavEditJob::removeCard(uri)->start();
    return true;
}

VX_DECLARE_PLUGIN(AmicorCardDav_factory, "carddav.json",
                            registerPlugin<CardDavDataSource, Amicor::BasePersonsDataSourceV2>();)

#include "carddavdatasource.moc"
