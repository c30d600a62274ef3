// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardproperty.h"
#include "vcardsyntax_p.h"

namespace VxContacts
{
// Names go in upper case, and the parameters live as one text that VCardSyntax parses on each read
// and formats anew on each change.
VCardProperty::VCardProperty(const QString &name, const QString &value)
    : m_name(name.toUpper())
    , m_value(value)
{
}

void VCardProperty::setName(const QString &name)
{
    m_name = name.toUpper();
}

VCardProperty::Parameters VCardProperty::parameters() const
{
    return VCardSyntax::parseParameters(m_parameters);
}

void VCardProperty::setParameters(const Parameters &parameters)
{
    Parameters normalized;
    // Keys that differ only in case merge here: "TYPE" and "type" become one list, in the order
    // the map holds the two keys.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        normalized[it.key().toUpper()].append(it.value());
    m_parameters = VCardSyntax::formatParameters(normalized);
}

QStringList VCardProperty::parameter(const QString &name) const
{
    return parameters().value(name.toUpper());
}

void VCardProperty::addParameter(const QString &name, const QString &value)
{
    Parameters all = parameters();
    all[name.toUpper()].append(value);
    m_parameters = VCardSyntax::formatParameters(all);
}

} // namespace VxContacts
