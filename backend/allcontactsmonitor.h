// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "abstractcontact.h"
#include "amicorbackend_export.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QStringList>

namespace Amicor
{
class AllContactsMonitorPrivate;

/*!
    Holds every contact of one source and announces each contact that joins, changes
    or leaves the set. A source's monitor reports the end of its initial load once with
    emitInitialFetchComplete(), possibly inside its constructor; listeners therefore read
    isInitialFetchComplete() before they wait for initialFetchComplete().

    A changed contact is announced with the same object that is already in the set: the
    source changes it in place.

    A source that adds many contacts at once (a folder read, a book synced) may announce
    them in batches too: such a monitor says so with announcesBatches(), announces every
    addition through announceAdded(), which emits contactAdded() at once, and ends each
    batch with announceBatch(), which emits contactsAdded() with the contacts added since
    the last batch, before it announces any change or removal. A listener that takes
    batches connects to contactsAdded() of such a monitor instead of contactAdded(); it
    hears of each addition after the listeners of contactAdded(), and of every change and
    removal after the additions made before it, as they did.

    A monitor lives on its source's thread (the GUI thread) and emits there; it belongs to
    the shared pointers that BasePersonsDataSource::allContactsMonitor() hands out.
*/
class AMICORBACKEND_EXPORT AllContactsMonitor : public QObject
{
    Q_OBJECT
public:
    //! Makes a monitor whose initial fetch is pending; it has no parent.
    AllContactsMonitor();
    ~AllContactsMonitor() override;

    //! The current set of contacts by contact URI, also before the initial fetch is complete; the base class has none.
    virtual QMap<QString, AbstractContact::Ptr> contacts();

    //! True once the source reported the end of its initial load; it never turns false again.
    bool isInitialFetchComplete() const;
    //! Whether the initial load succeeded; false while it is pending and when the source could not load everything.
    bool initialFetchSuccess() const;
    //! True when every addition is also announced with contactsAdded(); fixed at construction.
    bool announcesBatches() const;

Q_SIGNALS:
    //! The data of the contact \a contactUri changed; \a contact is the object already in the set.
    void contactChanged(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    //! \a contact joined the set under \a contactUri; it is in contacts() already.
    void contactAdded(const QString &contactUri, const Amicor::AbstractContact::Ptr &contact);
    //! The contact \a contactUri left the set.
    void contactRemoved(const QString &contactUri);
    //! The initial load ended; \a success is false when the source could not load everything.
    void initialFetchComplete(bool success);
    /*!
        The contacts \a contacts joined the set under \a contactUris (both in the same
        order), each announced with contactAdded() already; all are in contacts(). Emitted
        only by a monitor that announcesBatches().
    */
    void contactsAdded(const QStringList &contactUris, const Amicor::AbstractContact::List &contacts);

protected Q_SLOTS:
    //! Marks the initial fetch complete with \a success and announces it. Call it once.
    void emitInitialFetchComplete(bool success);

protected:
    //! How a monitor announces additions: each on its own, or also in batches (see announceAdded()).
    enum class Announcement { EachContact, Batches };
    //! Makes a monitor whose initial fetch is pending and that announces additions as \a announcement says.
    explicit AllContactsMonitor(Announcement announcement);
    //! Announces \a contact, added under \a contactUri, with contactAdded(), and keeps it for the batch.
    void announceAdded(const QString &contactUri, const AbstractContact::Ptr &contact);
    //! Announces the contacts added since the last batch with contactsAdded(), if there are any.
    void announceBatch();

private:
    Q_DISABLE_COPY(AllContactsMonitor)
    QScopedPointer<AllContactsMonitorPrivate> d_ptr;
    Q_DECLARE_PRIVATE(AllContactsMonitor)
};

} // namespace Amicor
