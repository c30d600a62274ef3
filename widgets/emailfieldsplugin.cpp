// SPDX-License-Identifier: LGPL-2.1-or-later
#include "emailfieldsplugin_p.h"

#include "persondata.h"

#include "amicortext_p.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

// Supplies the caption, the order value and, on request, a freshly built widget for a person's
// e-mail addresses, read from PersonData at that moment and not updated later.
EmailFieldsPlugin::EmailFieldsPlugin(QObject *parent)
    : AbstractFieldWidgetFactory(parent)
{
}

EmailFieldsPlugin::~EmailFieldsPlugin() = default;

QString EmailFieldsPlugin::fieldLabel() const
{
    return amicorText("E-mail field label", "E-mail").toString();
}

int EmailFieldsPlugin::fieldOrder() const
{
    return 50;
}

QWidget *EmailFieldsPlugin::createFieldWidget(const Amicor::PersonData &person, QWidget *parent) const
{
    const QStringList emails = person.allEmails();
    // Null, rather than an empty widget, is the result for a person without addresses.
    if (emails.isEmpty())
        return nullptr;
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &email : emails) {
        auto *label = new QLabel(email, widget);
        // QLabel guesses the format by default; this keeps an address with angle brackets from
        // being read as markup.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    return widget;
}
