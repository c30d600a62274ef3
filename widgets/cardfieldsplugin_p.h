// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It may change from version to version without notice.

#include "abstractfieldwidgetfactory.h"

// The row of one field of the person's cards (see Field), gathered from every card of a
// merged person, each value once. Outside the Amicor namespace, like the other built-in factories.
class CardFieldsPlugin : public Amicor::AbstractFieldWidgetFactory
{
    Q_OBJECT
public:
    enum Field { Phone, Address, Organization, Title, Birthday, Note };
    Q_ENUM(Field)

    explicit CardFieldsPlugin(Field field, QObject *parent = nullptr);
    ~CardFieldsPlugin() override;

    QString fieldLabel() const override;
    int fieldOrder() const override;
    //! One label per value; null when no card has the field.
    QWidget *createFieldWidget(const Amicor::PersonData &person, QWidget *parent) const override;

    //! "mobile", "work, fax", … for the types of a number as a card gives them; empty when none says much.
    static QString phoneTypesText(const QStringList &types);

private:
    const Field m_field;
};
