// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <basepersonsdatasourcev2.h>

/*!
    The data source "vcard": its contacts are the vCard files of the vCard folder
    (see AmicorVCard). New contacts become files in the own folder; deleting a contact
    removes its file, and only ever a file inside the vCard folder tree.

    Both edits reach listeners through the folder watcher, as for any other change of
    the folder.
*/
class VCardDataSource : public Amicor::BasePersonsDataSourceV2
{
    Q_OBJECT
public:
    explicit VCardDataSource(QObject *parent = nullptr);
    ~VCardDataSource() override;

    QString sourceIdentifier() const override;
    [[nodiscard]] bool addContact(const QVariantMap &properties) override;
    [[nodiscard]] bool deleteContact(const QString &uri) override;

protected:
    Amicor::AllContactsMonitor *createGlobalMonitor() override;
};
