// SPDX-License-Identifier: LGPL-2.1-or-later
#include "corefieldsplugin_p.h"

#include "persondata.h"

#include <QtWidgets/QLabel>

// Shows one custom contact property as a plain text label. The key given at construction is both
// the caption and the name looked up in the person.
CoreFieldsPlugin::CoreFieldsPlugin(const QString &propertyKey, QObject *parent)
    : AbstractFieldWidgetFactory(parent)
    , m_propertyKey(propertyKey)
{
}

CoreFieldsPlugin::~CoreFieldsPlugin() = default;

QString CoreFieldsPlugin::fieldLabel() const
{
    return m_propertyKey;
}

int CoreFieldsPlugin::fieldOrder() const
{
    return 1;
}

QWidget *CoreFieldsPlugin::createFieldWidget(const Amicor::PersonData &person, QWidget *parent) const
{
    const QString text = person.contactCustomProperty(m_propertyKey).toString();
    // An empty value and one that has no string conversion look the same here; both leave the
    // person without this row.
    if (text.isEmpty())
        return nullptr;
    auto *label = new QLabel(text, parent);
    // Contact data, never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}
