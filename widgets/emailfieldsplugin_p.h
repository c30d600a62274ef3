// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It may change from version to version without notice.

#include "abstractfieldwidgetfactory.h"

// The "E-mail" row: every address of the person, one per line.
// Outside the Amicor namespace: internal to the widgets library, never seen by its users.
class EmailFieldsPlugin : public Amicor::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    explicit EmailFieldsPlugin(QObject *parent = nullptr);
    ~EmailFieldsPlugin() override;

    QString fieldLabel() const override;
    int fieldOrder() const override;
    QWidget *createFieldWidget(const Amicor::PersonData &person, QWidget *parent) const override;
};
