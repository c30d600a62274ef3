// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "abstractcontact.h"

namespace Amicor
{

/*!
    A contact whose properties can be written. Whether a contact is editable is found
    out with a dynamic cast from AbstractContact. Written on the thread of its source's
    monitor, like every contact.
*/
class AMICORBACKEND_EXPORT AbstractEditableContact : public AbstractContact
{
public:
    //! Makes a contact with the reference count 0.
    AbstractEditableContact();
    ~AbstractEditableContact() override;

    //! Stores one property; false when the contact can't take \a key or storing failed.
    [[nodiscard]] virtual bool setPropertyValue(const QString &key, const QVariant &value) = 0;
};

} // namespace Amicor
