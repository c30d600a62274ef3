// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It may change from version to version without notice.

#include <contactcard.h>

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace Amicor
{
/*
    The e-mail addresses or phone numbers of a card, one row each: the value, its kind
    (home, work, mobile for numbers, other) and whether it is the preferred one, with a
    button to remove the row and one to add a row. A row whose kind and preference the
    user leaves alone gives back its types exactly as the card had them; a changed row
    keeps the types that the controls don't show ("voice", "internet", ...).
*/
class ContactValuesEdit : public QWidget
{
    Q_OBJECT
public:
    enum Kind { Emails, PhoneNumbers };

    ContactValuesEdit(Kind kind, const QString &accessibleName, QWidget *parent = nullptr);

    // One row per value; one empty row when there are none.
    void setValues(const QList<ContactCardValue> &values);
    // The rows with a value, in order; empty rows are left out.
    QList<ContactCardValue> values() const;

    // Adds an empty row and returns its value editor.
    QWidget *addRow(const ContactCardValue &value = {});

private:
    struct Row;
    void removeRow(QWidget *rowWidget);

    const Kind m_kind;
    QVBoxLayout *m_rows = nullptr;
};
} // namespace Amicor
