// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <allcontactsmonitor.h>

#include <functional>

/*!
    The all-contacts monitor of the CardDAV source. Its constructor fills it from the
    caches of every account and reports the initial fetch complete, so that a persons
    model shows the contacts without waiting for a server; then it starts the periodic
    sync, whose changes it announces as they arrive.

    Its contacts hold each card's summary only (see CardDavContact). The summaries are
    kept in an index beside the caches (a VCardIndex at CardDavCache::summaryIndexPath(),
    by cache file): a start takes a card's summary from its record while the file has
    the state recorded there, or, where the state can't tell (a file written within a
    moment of its record, as a sync does), while the file holds the same text; only the
    other cards are parsed. The index is written again after a start that found it out
    of date, after each account sync and each edit that changed cards, and when the
    monitor goes. It is only a cache: a missing, damaged or foreign index is ignored and
    rebuilt, and a card its record does not hold for is read again.
*/
class CardDavContactsMonitor : public Amicor::AllContactsMonitor
{
    Q_OBJECT
public:
    CardDavContactsMonitor();
    ~CardDavContactsMonitor() override;

    QMap<QString, Amicor::AbstractContact::Ptr> contacts() override;

private:
    void onCardAdded(const QString &uri, const QByteArray &vcard);
    void onCardRemoved(const QString &uri);
    void writeIndexIfStale();
    /*!
        Writes the index of the cached cards \a files (uri to file, see
        CardDavEngine::cachedCardFiles()), the contact of each given by \a contactAt (null: none).
    */
    void writeIndex(const QList<QPair<QString, QString>> &files,
                    const std::function<const Amicor::AbstractContact *(qsizetype)> &contactAt);

    QMap<QString, Amicor::AbstractContact::Ptr> m_contacts;
    //! Some card changed since the index was written.
    bool m_indexStale = false;
};
