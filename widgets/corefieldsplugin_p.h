// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It may change from version to version without notice.

#include "abstractfieldwidgetfactory.h"

// The row of one plain contact property, captioned with the property key itself.
// Outside the Amicor namespace: internal to the widgets library, never seen by its users.
class CoreFieldsPlugin : public Amicor::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    explicit CoreFieldsPlugin(const QString &propertyKey, QObject *parent = nullptr);
    ~CoreFieldsPlugin() override;

    QString fieldLabel() const override;
    int fieldOrder() const override;
    //! A label with the property as text; null when it converts to no text.
    QWidget *createFieldWidget(const Amicor::PersonData &person, QWidget *parent) const override;

private:
    const QString m_propertyKey;
};
