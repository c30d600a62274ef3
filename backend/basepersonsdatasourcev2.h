// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "basepersonsdatasource.h"

#include <QtCore/QMap>

namespace Amicor
{

/*!
    A contact source that can also add and delete contacts. Added and deleted contacts
    reach listeners through the source's all-contacts monitor, like any other change.
    Runs on the source's thread (the GUI thread).
*/
class AMICORBACKEND_EXPORT BasePersonsDataSourceV2 : public BasePersonsDataSource
{
    Q_OBJECT
public:
    //! As BasePersonsDataSource(): \a args is not used.
    BasePersonsDataSourceV2(QObject *parent = nullptr, const QVariantList &args = QVariantList());
    ~BasePersonsDataSourceV2() override;

    //! Makes a new contact from property keys and values; true when the source made it, false when it did nothing.
    [[nodiscard]] virtual bool addContact(const QVariantMap &properties) = 0;
    //! Deletes the contact \a contactUri; true when the source deleted it, false for a URI it does not own.
    [[nodiscard]] virtual bool deleteContact(const QString &contactUri) = 0;
};

} // namespace Amicor
