// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "allcontactsmonitor.h"
#include "amicorbackend_export.h"
#include "contactmonitor.h"

#include <QtCore/QObject>
#include <QtCore/QScopedPointer>
#include <QtCore/QSharedPointer>
#include <QtCore/QVariant>

namespace Amicor
{
class BasePersonsDataSourcePrivate;

/*!
    A contact source, as implemented by data-source plug-ins (namespace
    "amicor/datasource"). It hands out one shared all-contacts monitor and shared
    single-contact monitors, keeping only weak references: a monitor lives exactly as
    long as its users hold it.

    sourceIdentifier() must equal the URI scheme of the contacts the source hands out.
    A source and its monitors live on the thread that made them (the GUI thread); nothing
    here is locked.

    A plug-in declares its factory and metadata next to its source:
    \code
    VX_DECLARE_PLUGIN(MySource_factory, "mysource.json", registerPlugin<MySource, Amicor::BasePersonsDataSource>();)
    #include "mysource.moc"
    \endcode
*/
class AMICORBACKEND_EXPORT BasePersonsDataSource : public QObject
{
    Q_OBJECT
public:
    //! \a args is accepted for the plug-in factory and not used; the plug-in manager passes no parent.
    BasePersonsDataSource(QObject *parent = nullptr, const QVariantList &args = QVariantList());
    ~BasePersonsDataSource() override;

    //! The source's monitor of all its contacts, made on first demand and shared; null only if createGlobalMonitor() gives none.
    QSharedPointer<AllContactsMonitor> allContactsMonitor();

    //! The shared monitor of the contact \a contactUri, made on first demand; its contact is null while the source lacks it.
    QSharedPointer<ContactMonitor> contactMonitor(const QString &contactUri);

    //! A fixed identifier, distinct from other sources', equal to its contacts' URI scheme.
    virtual QString sourceIdentifier() const = 0;

protected:
    //! Makes a new all-contacts monitor; the caller takes ownership.
    virtual AllContactsMonitor *createGlobalMonitor() = 0;
    //! Makes a new monitor of one contact; by default one fed by allContactsMonitor().
    virtual ContactMonitor *createContactMonitor(const QString &contactUri);

private:
    Q_DISABLE_COPY(BasePersonsDataSource)
    QScopedPointer<BasePersonsDataSourcePrivate> d_ptr;
    Q_DECLARE_PRIVATE(BasePersonsDataSource)
};

} // namespace Amicor
