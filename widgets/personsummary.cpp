// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsummary_p.h"

#include "amicortext_p.h"

#include <abstractcontact.h>
#include <global.h>
#include <personmanager.h>
#include <personsmodel.h>

#include <QtCore/QUrl>
#include <QtCore/QStringList>

namespace Amicor::PersonSummary
{
// Puts together the one-line summary of a person from a model index. details() collects e-mail,
// phone number and a note on the contacts, using contactUris() to find them and sourceOf() to name
// a single one. A URI that is not a person's is taken as its own only contact.
QStringList contactUris(const QString &personUri)
{
    return isPersonUri(personUri) ? PersonManager::instance()->contactsForPersonUri(personUri) : QStringList{personUri};
}

QString sourceOf(const QString &contactUri)
{
    // The file with its folder: the cards of one person often share a file name.
    const QUrl url(contactUri);
    // At most the last two parts are kept: /home/cards/work/ana.vcf becomes work/ana.vcf after the
    // scheme.
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return url.scheme();
    return url.scheme() + QStringLiteral(" · ") + parts.mid(qMax(0, int(parts.size()) - 2)).join(QLatin1Char('/'));
}

QString details(const QModelIndex &person)
{
    QStringList parts;
    const auto contact = person.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    if (contact) {
        for (const QString &key : {AbstractContact::EmailProperty, AbstractContact::PhoneNumberProperty}) {
            // Empty values are skipped, so the join leaves no stray separators.
            const QString value = contact->propertyValue(key).toString();
            if (!value.isEmpty())
                parts.append(value);
        }
    }
    const QStringList contacts = contactUris(person.data(PersonsModel::PersonUriRole).toString());
    if (contacts.size() > 1)
        parts.append(amicorText("number of contacts of a person", "%1 contacts").subs(int(contacts.size())).toString());
    else if (!contacts.isEmpty())
        parts.append(sourceOf(contacts.constFirst()));
    return parts.join(QStringLiteral(" · "));
}
}
