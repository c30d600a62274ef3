// SPDX-License-Identifier: LGPL-2.1-or-later
#include "movedcards_p.h"

#include "amicorcore_debug_p.h"
#include "apartstore.h"
#include "personmanager.h"

#include <QtCore/QStandardPaths>

namespace Amicor
{
// Gathers the card URIs named in either store, seeks each missing card below the current folder,
// then moves its merge entry and its apart marks. The loaded contacts decide what is missing and
// what can replace it, so with an empty map nothing is re-pointed.
int followMovedCards(const QMap<QString, AbstractContact::Ptr> &contacts)
{
    static const QString folderName = QStringLiteral("/amicorvcard/");
    static const QString scheme = QStringLiteral("vcard:/");
    const QString here = scheme + QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + folderName;
    PersonManager *store = PersonManager::instance();
    ApartStore *apart = ApartStore::instance();
    QStringList stored = store->allPersons().values();
    const QMultiHash<QString, QString> pairs = apart->allApart();
    // Either side of a pair may have moved, and a marked card need not be in a merge.
    stored.append(pairs.keys());
    stored.append(pairs.values());
    stored.removeDuplicates();
    int moved = 0;
    for (const QString &uri : std::as_const(stored)) {
        if (!uri.startsWith(scheme) || uri.startsWith(here) || contacts.contains(uri))
            continue;
        // Below the folder's name the path is the same in the copy; the last "amicorvcard/"
        // of the URI may be a subfolder's name, so each is tried from the first.
        QString now;
        // For "/amicorvcard/a/amicorvcard/b.vcf" this tries "a/amicorvcard/b.vcf", then "b.vcf";
        // the first loaded card in no merge wins.
        for (qsizetype at = uri.indexOf(folderName); at >= 0 && now.isEmpty(); at = uri.indexOf(folderName, at + 1)) {
            const QString candidate = here + uri.mid(at + folderName.size());
            if (contacts.contains(candidate) && store->personUriForContact(candidate).isEmpty())
                now = candidate;
        }
        if (now.isEmpty())
            continue;
        // A card in no merge has nothing to rename and counts as done.
        bool done = store->personUriForContact(uri).isEmpty() || store->renameContact(uri, now);
        const QStringList others = apart->contactsApartFrom(uri);
        // The new marks are written before the old ones go, so a failed write keeps the pair apart
        // under the old URI. With done tested last, the marks follow even when the rename failed.
        if (!others.isEmpty())
            done = apart->markApart(now, others) && apart->unmarkApart(uri, others) && done;
        if (done)
            ++moved;
        else
            qCWarning(lcPeopleCore) << "could not follow a moved card" << uri << now;
    }
    if (moved > 0)
        qCInfo(lcPeopleCore) << "the card folder moved: merges and marks follow" << QString::number(moved) << "cards to" << here;
    return moved;
}
} // namespace Amicor
