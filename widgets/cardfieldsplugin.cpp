// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cardfieldsplugin_p.h"

#include "amicortext_p.h"
#include "personcards_p.h"

#include <persondata.h>

#include <QtCore/QLocale>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Amicor;

// Builds the caption and the value labels for one field of a person's contact cards; the field is
// fixed at construction and picks the branch in both switches. createFieldWidget() gets the cards
// from the person's contact URIs, collects the field's texts card by card and makes one label per
// distinct text. Phone numbers go through phoneTypesText() for the readable types put behind them.
// Nothing is kept between calls, so one object can serve one person after another.
CardFieldsPlugin::CardFieldsPlugin(Field field, QObject *parent)
    : AbstractFieldWidgetFactory(parent)
    , m_field(field)
{
}

CardFieldsPlugin::~CardFieldsPlugin() = default;

QString CardFieldsPlugin::fieldLabel() const
{
    // Without a default, a compiler that checks enum switches can report a Field added without a
    // caption; the return at the end covers values outside the enum. The texts stay literals
    // inside the amicorText() calls because lupdate collects literals.
    switch (m_field) {
    case Phone:
        return amicorText("@label field of a person", "Phone").toString();
    case Address:
        return amicorText("@label field of a person", "Address").toString();
    case Organization:
        return amicorText("@label field of a person", "Organization").toString();
    case Title:
        return amicorText("@label field of a person", "Title").toString();
    case Birthday:
        return amicorText("@label field of a person", "Birthday").toString();
    case Note:
        return amicorText("@label field of a person", "Note").toString();
    }
    return QString();
}

int CardFieldsPlugin::fieldOrder() const
{
    // The rank follows the order of the enum: Phone (0) gives 60, Birthday (4) gives 64.
    // Reordering Field changes the ranks.
    return 60 + int(m_field);
}

QString CardFieldsPlugin::phoneTypesText(const QStringList &types)
{
    // Keeps the order given and drops types without a text here: "work", "voice", "fax" gives
    // "work, fax"; "voice" alone gives an empty string, and createFieldWidget() then shows the
    // bare number.
    QStringList texts;
    for (const QString &type : types) {
        if (type == QLatin1String("cell"))
            texts.append(amicorText("phone number type", "mobile").toString());
        else if (type == QLatin1String("home"))
            texts.append(amicorText("phone number type", "home").toString());
        else if (type == QLatin1String("work"))
            texts.append(amicorText("phone number type", "work").toString());
        else if (type == QLatin1String("fax"))
            texts.append(amicorText("phone number type", "fax").toString());
        else if (type == QLatin1String("pager"))
            texts.append(amicorText("phone number type", "pager").toString());
        // "voice", "pref" and the like say nothing a user needs.
    }
    return texts.join(QStringLiteral(", "));
}

QWidget *CardFieldsPlugin::createFieldWidget(const PersonData &person, QWidget *parent) const
{
    QStringList values;
    // Texts are compared whole, types included: "123 (work)" on one card and "123 (home)" on
    // another stay two labels.
    const auto add = [&values](const QString &value) {
        if (!value.trimmed().isEmpty() && !values.contains(value))
            values.append(value);
    };
    const QList<PersonCard> cards = cardsOf(person.contactUris());
    for (const PersonCard &card : cards) {
        switch (m_field) {
        case Phone: {
            const QList<ContactCardValue> numbers = card.card.phoneNumbers();
            for (const ContactCardValue &number : numbers) {
                const QString types = phoneTypesText(number.types);
                add(types.isEmpty() ? number.text
                                    : amicorText("phone number (its types)", "%1 (%2)").subs(number.text).subs(types).toString());
            }
            break;
        }
        case Address: {
            const QList<ContactCardAddress> addresses = card.card.addresses();
            for (const ContactCardAddress &address : addresses) {
                // The lines of an envelope: street, then postal code and place, then the rest.
                QStringList lines;
                for (const QString &line : {address.postOfficeBox, address.extended, address.street})
                    lines.append(line);
                // With only one of the two present, join() leaves a blank at one end, which
                // trimmed() removes; with neither, the line becomes empty.
                lines.append(QStringList{address.postalCode, address.locality}.join(QLatin1Char(' ')).trimmed());
                lines.append(address.region);
                lines.append(address.country);
                // A null QString equals an empty one, so this drops both kinds and no blank line
                // is left in the address.
                lines.removeAll(QString());
                add(lines.join(QLatin1Char('\n')));
            }
            break;
        }
        case Organization:
            add(card.card.organization());
            break;
        case Title:
            add(card.card.title());
            break;
        case Birthday: {
            const QDate date = card.card.birthday();
            if (date.isValid()) {
                const QLocale locale;
                // Without a year, the locale's day and month, as it writes them in a long date.
                add(card.card.birthdayHasYear() ? locale.toString(date, QLocale::LongFormat)
                                                : locale.toString(date, amicorText("date format of a birthday without year", "d MMMM").toString()));
            }
            break;
        }
        case Note:
            add(card.card.note());
            break;
        }
    }
    // Decided before a widget is made, so a person without the field leaves nothing behind in
    // parent.
    if (values.isEmpty())
        return nullptr;
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &value : std::as_const(values)) {
        auto *label = new QLabel(value, widget);
        // What a card holds, never markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(m_field == Note || m_field == Address);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    return widget;
}
