// SPDX-License-Identifier: LGPL-2.1-or-later
#include "abstractfieldwidgetfactory.h"

namespace Amicor
{
// Provides the construction shared by field factories and a default rank of 100, which subclasses
// can override.
AbstractFieldWidgetFactory::AbstractFieldWidgetFactory(QObject *parent)
    : QObject(parent)
{
}

AbstractFieldWidgetFactory::~AbstractFieldWidgetFactory() = default;

int AbstractFieldWidgetFactory::fieldOrder() const
{
    return 100;
}
} // namespace Amicor
