// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include <QtCore/QSharedData>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace VxContacts
{
/*!
    \internal
    The rarely present parts of a TEL or EMAIL line that the entry keeps only so that
    writing it loses nothing: its group, TYPE values without a flag, the parameters of a
    "tel:" URI and the line's other parameters. Most lines have none of them, so they sit
    behind one pointer that stays null: no allocation and one word per number or address.
*/
class VCardLineExtras : public QSharedData
{
public:
    using Pointer = QSharedDataPointer<VCardLineExtras>;

    bool isEmpty() const
    {
        return group.isEmpty() && types.isEmpty() && uriParameters.isEmpty() && parameters.isEmpty();
    }

    bool operator==(const VCardLineExtras &other) const
    {
        return group == other.group && types == other.types && uriParameters == other.uriParameters
            && parameters == other.parameters;
    }

    //! The block to change, made on first use and detached from other owners.
    static VCardLineExtras *edit(Pointer &d)
    {
        if (!d)
            d = new VCardLineExtras;
        return d.data();
    }

    //! Gives the block up once nothing is left in it, so that equal values stay equal.
    static void tidy(Pointer &d)
    {
        if (d && d->isEmpty())
            d.reset();
    }

    static bool equal(const Pointer &a, const Pointer &b)
    {
        if (a == b)
            return true;
        if (!a || !b)
            return (a ? a : b)->isEmpty();
        return *a == *b;
    }

    QString group;
    QStringList types;     //!< TEL only: upper case, in the order of the card
    QString uriParameters; //!< TEL only: "ext=12" of "tel:+1-555-0100;ext=12"
    QString parameters;    //!< in the form VCardSyntax::formatParameters() gives
};

} // namespace VxContacts
