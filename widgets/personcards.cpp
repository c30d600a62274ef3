// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personcards_p.h"

#include <abstracteditablecontact.h>
#include <basepersonsdatasource.h>
#include <contactmonitor.h>
#include <personpluginmanager.h>

#include <QtCore/QUrl>

namespace Amicor
{
QList<PersonCard> cardsOf(const QStringList &contactUris)
{
    QList<PersonCard> cards;
    for (const QString &uri : contactUris) {
        BasePersonsDataSource *source = PersonPluginManager::dataSource(QUrl(uri).scheme());
        if (!source)
            continue;
        // The source's shared monitor: cheap while somebody else (the person) holds it too.
        const AbstractContact::Ptr contact = source->contactMonitor(uri)->contact();
        if (!contact)
            continue;
        cards.append({uri, ContactCard::fromContact(contact), dynamic_cast<AbstractEditableContact *>(contact.data()) != nullptr});
    }
    return cards;
}
} // namespace Amicor
