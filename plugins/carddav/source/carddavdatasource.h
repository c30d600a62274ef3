// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <basepersonsdatasourcev2.h>

/*!
    The data source "carddav": the cards of the address books of the user's CardDAV
    accounts (see Amicor::CardDavAccounts), with URIs "carddav://" + account id + the
    card's path on the server. New contacts go to the default address book of the first
    account; both edits reach listeners through the monitor once the server took them.

    addContact() and deleteContact() answer whether the change was sent; what the server
    made of it follows as editFinished(), so that an application can say "the server
    refused the change". Amicor::CardDavEditJob gives the same per change.
*/
class CardDavDataSource : public Amicor::BasePersonsDataSourceV2
{
    Q_OBJECT
public:
    explicit CardDavDataSource(QObject *parent = nullptr);
    ~CardDavDataSource() override;

    QString sourceIdentifier() const override;
    bool addContact(const QVariantMap &properties) override;
    bool deleteContact(const QString &uri) override;

Q_SIGNALS:
    //! A change of the card \a uri ended: \a error is 0 or an Amicor::CardDavEditJob::Error.
    void editFinished(const QString &uri, int error, const QString &errorString);

protected:
    Amicor::AllContactsMonitor *createGlobalMonitor() override;
};
