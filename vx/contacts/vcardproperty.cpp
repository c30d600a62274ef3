// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardproperty.h"

namespace VxContacts
{
VCardProperty::VCardProperty(const QString &name, const QString &value)
    : m_name(name.toUpper())
    , m_value(value)
{
}

void VCardProperty::setName(const QString &name)
{
    m_name = name.toUpper();
}

QStringList VCardProperty::parameter(const QString &name) const
{
    return m_parameters.value(name.toUpper());
}

void VCardProperty::addParameter(const QString &name, const QString &value)
{
    m_parameters[name.toUpper()].append(value);
}

} // namespace VxContacts
