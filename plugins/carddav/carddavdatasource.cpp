// SPDX-License-Identifier: LGPL-2.1-or-later
#include "carddavdatasource.h"

#include "carddavcontactsmonitor.h"

#include <carddavengine_p.h>

#include <vxpluginfactory.h>

using Amicor::AbstractContact;

// Plugs the CardDAV engine into the persons framework as a data source. It keeps no state of its
// own: listeners are served by the monitor it creates, while adding and deleting go straight to
// the engine shared by the process.
CardDavDataSource::CardDavDataSource(QObject *parent)
    : BasePersonsDataSourceV2(parent)
{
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
    // Properties without a vCard are turned down here, before the engine is asked for.
    return !vcard.isEmpty() && CardDavEngine::instance()->addCard(vcard);
}

bool CardDavDataSource::deleteContact(const QString &uri)
{
    // The contact URI is passed on whole, not split into account and path here.
    return CardDavEngine::instance()->removeCard(uri);
}

VX_DECLARE_PLUGIN(AmicorCardDav_factory, "carddav.json",
                            registerPlugin<CardDavDataSource, Amicor::BasePersonsDataSourceV2>();)

#include "carddavdatasource.moc"
