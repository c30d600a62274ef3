// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <Amicor/basepersonsdatasource.h>

/*!
    A read-only data source whose contacts come from the JSON file "amicorjson/contacts.json"
    of the writable generic data location (~/.local/share/amicorjson/contacts.json on Linux).
    A source that can also add and delete contacts derives from BasePersonsDataSourceV2.
*/
class JsonDataSource : public Amicor::BasePersonsDataSource
{
    Q_OBJECT
public:
    explicit JsonDataSource(QObject *parent = nullptr);
    ~JsonDataSource() override;

    //! "json": the scheme of every contact URI this source hands out.
    QString sourceIdentifier() const override;

    static QString fileName();

protected:
    Amicor::AllContactsMonitor *createGlobalMonitor() override;
};
