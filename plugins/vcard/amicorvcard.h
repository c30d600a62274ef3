// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <allcontactsmonitor.h>

#include <vcardconverter.h>

#include <QtCore/QHash>

class QFileInfo;
class VxDirWatch;

/*!
    The all-contacts monitor of the vCard source: one contact per vCard file of the
    folder tree vcardsLocation(). The constructor reads the whole tree and reports the
    initial fetch complete; afterwards the monitor follows the tree through a directory
    watcher and changes its contacts in place.

    Contact URIs are "vcard:/" followed by the file's absolute path.
*/
class AmicorVCard : public Amicor::AllContactsMonitor
{
    Q_OBJECT
public:
    AmicorVCard();
    ~AmicorVCard() override;

    QMap<QString, Amicor::AbstractContact::Ptr> contacts() override;

    //! The vCard folder, without a trailing separator; fixed at its first use in the process.
    static QString vcardsLocation();
    //! The folder for new contacts, with a trailing separator; fixed at its first use.
    static QString ownLocation();
    //! The URI of the contact of the file \a path.
    static QString contactUri(const QString &path);

private:
    void scanFolder(const QFileInfo &folder);
    void readCard(const QString &path);
    void forgetCard(const QString &path);
    bool removeContact(const QString &uri);
    void onDirty(const QString &path);

    QMap<QString, Amicor::AbstractContact::Ptr> m_contacts;
    VxDirWatch *m_watcher;
    //! Canonical path of every folder read, to the path it is read and watched under.
    QHash<QString, QString> m_folderPaths;
    VxContacts::VCardConverter m_converter;
};
