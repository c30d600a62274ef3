// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include "allcontactsmonitor.h"
#include "metacontact_p.h"
#include "slotindex_p.h"
#include "photocache_p.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSharedPointer>

namespace Amicor
{
class PersonsModel;

/*!
    The rows of a PersonsModel and the machinery that keeps them in step with the data
    sources' monitors and the merge store. Every change of the person list is wrapped in
    the model's matching insert, remove or data-changed notification; rows are appended
    or removed, never moved.
*/
class PersonsModelPrivate : public QObject
{
    Q_OBJECT
public:
    explicit PersonsModelPrivate(PersonsModel *model);
    ~PersonsModelPrivate() override;

    // Joins the contacts of all monitors with the merges: merged persons first, then the
    // loose contacts by URI. Connects the monitors' signals afterwards.
    void loadPersons();

    // Adds the row of the person at the end, announced to the model's listeners.
    void appendPerson(const MetaContact &person);
    // Adds the row without a word: for loadPersons() only.
    void addPerson(const MetaContact &person);
    void removePersonRow(const QString &personUri);
    // Tells views that the person's merged answers may have changed.
    void refreshPerson(const QString &personUri);
    QString personUriOf(const QString &contactUri) const;
    // The person's row index, or an invalid index when the person has no row.
    QModelIndex personIndex(const QString &personUri) const;

    // The number of person rows, and the person of a row in [0, personCount()).
    int personCount() const { return slotIndex.liveCount(); }
    const MetaContact &personAt(int row) const { return persons.at(slotIndex.slotAt(row)); }
    // What the model answers for \a role of \a contact, which shows (part of) the person \a personUri.
    QVariant contactData(const QString &personUri, const AbstractContact::Ptr &contact, int role) const;

    void handleContactAdded(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    // A batch of additions: the new persons' rows as one block, children of persons with a row each.
    void handleContactsAdded(const QStringList &contactUris, const Amicor::AbstractContact::List &contacts);
    void handleContactChanged(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    void handleContactRemoved(const QString &contactUri);
    void handleContactMerged(const QString &contactUri, const QString &newPersonUri);
    void handleContactUnmerged(const QString &contactUri);

    PersonsModel *const model;
    // Contact URI to person URI for every contact the merge store assigns to a person,
    // loaded or not, so that a contact that turns up later joins its person.
    QHash<QString, QString> personOfContact;

    // Person rows live in slots that never move (see SlotIndex); when the dead slots
    // outnumber the live ones, the slots are compacted (amortised O(1) per removal).
    // The persons of the initial load's loose contacts, most rows by far, are filed here only
    // when first looked up (see slotTable()): a program that never looks a person up by URI
    // doesn't hash every URI at its start.
    mutable QHash<QString, int> slotOfPerson;
    mutable int firstUnfiledSlot = -1; // -1: every slot is filed
    QList<MetaContact> persons; // by slot; a dead slot holds an empty person
    SlotIndex slotIndex;

    // Decoded pictures, dropped whenever a contact or its person changes.
    mutable PhotoCache photos;

    QList<QSharedPointer<AllContactsMonitor>> monitors;
    int completedFetches = 0;
    bool initialized = false;
    bool fetchFailed = false;

public Q_SLOTS:
    // Counts one finished initial fetch; the model is initialised once every monitor reported.
    void onMonitorInitialFetchComplete(bool success = true);

private:
    // The slot of the person, or -1 when it has no row.
    int slotOf(const QString &personUri) const { return slotTable().value(personUri, -1); }
    // slotOfPerson, with every person in it.
    QHash<QString, int> &slotTable() const;
    void addSlot(const MetaContact &person);
    void killSlot(int slot);
    void compactSlots();

    // Takes \a contactUri out of the person \a personUri: the removal of its child row, then
    // the person row's own when that was its last contact. False, touching nothing, when the
    // person has no row or the contact is not one of its; otherwise \a taken (if given)
    // receives the contact.
    bool takeContact(const QString &personUri, const QString &contactUri, AbstractContact::Ptr *taken = nullptr);
    // Adds \a contact to the person \a personUri: a new child row if it has a row, else a new person row.
    void addContact(const QString &personUri, const QString &contactUri, const AbstractContact::Ptr &contact);
};

} // namespace Amicor
