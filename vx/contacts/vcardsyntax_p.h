// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the VxContacts API. It exists for the convenience of the
// library's own sources and may change from version to version without notice.
//

#include "vcardproperty.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

namespace VxContacts
{
namespace VCardSyntax
{
//! True for a property, parameter or group name the writer can put on a line.
bool isValidName(QStringView name, bool allowDots = false);

/*!
    A parameter value as written: RFC 6868 escapes (^^, ^', ^n) and quotes when it
    holds one of , ; :
*/
QString encodeParameterValue(QStringView value);

/*!
    The parameters as written on a line, without the leading ';': names in upper case
    and in sorted order, values in the order given, empty values and parameters left out.
    Equal parameter sets give equal texts, which is what makes the text comparable.
*/
QString formatParameters(const VCardProperty::Parameters &parameters);

//! Reads back a text made by formatParameters().
VCardProperty::Parameters parseParameters(QStringView text);
} // namespace VCardSyntax
} // namespace VxContacts
