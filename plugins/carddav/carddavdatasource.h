// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <basepersonsdatasourcev2.h>

/*!
    The data source "carddav": the cards of the address books of the user's CardDAV
    accounts (see Amicor::CardDavAccounts), with URIs "carddav://" + account id + the
    card's path on the server. New contacts go to the first address book of the first
    account that has a password; both edits reach listeners through the monitor once the
    server took them.
*/
class CardDavDataSource : public Amicor::BasePersonsDataSourceV2
{
public:
    explicit CardDavDataSource(QObject *parent = nullptr);
    ~CardDavDataSource() override;

    QString sourceIdentifier() const override;
    bool addContact(const QVariantMap &properties) override;
    bool deleteContact(const QString &uri) override;

protected:
    Amicor::AllContactsMonitor *createGlobalMonitor() override;
};
