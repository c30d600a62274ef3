// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactvaluesedit_p.h"

#include "amicortext_p.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace Amicor
{
namespace
{
// The kinds a row offers, as card types, in the order a value is shown by; "other" besides.
QStringList kindTypes(ContactValuesEdit::Kind kind)
{
    if (kind == ContactValuesEdit::PhoneNumbers)
        return {QStringLiteral("cell"), QStringLiteral("home"), QStringLiteral("work")};
    return {QStringLiteral("home"), QStringLiteral("work")};
}

QString kindText(const QString &type)
{
    // An empty type means "other": addRow() stores it as the data of the last entry, and it falls
    // through to the final return, as does a type not listed here.
    if (type == QLatin1String("cell"))
        return amicorText("value type", "Mobile").toString();
    if (type == QLatin1String("home"))
        return amicorText("value type", "Home").toString();
    if (type == QLatin1String("work"))
        return amicorText("value type", "Work").toString();
    return amicorText("value type", "Other").toString();
}
} // namespace

// One value: its controls and the types it started with.
struct ContactValuesEdit::Row : QWidget {
    QLineEdit *text = nullptr;
    QComboBox *kind = nullptr;
    QCheckBox *preferred = nullptr;
    // Returned unaltered by values() while changed is false, so types the controls can't show are
    // kept.
    QStringList originalTypes;
    // Set by the type and preferred controls only. Editing the text leaves it false, so a
    // corrected number keeps its types.
    bool changed = false;
};

ContactValuesEdit::ContactValuesEdit(Kind kind, const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setAccessibleName(accessibleName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The rows get a layout of their own: the add button stays below them, and values() can take
    // each item of m_rows for a Row.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    layout->addLayout(m_rows);
    auto *add = new QToolButton;
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    add->setText(kind == Emails ? amicorText("@action:button", "Add E-mail Address").toString()
                                : amicorText("@action:button", "Add Phone Number").toString());
    // addRow() returns the new row's line edit, so the user can type at once.
    connect(add, &QToolButton::clicked, this, [this] { addRow()->setFocus(); });
    layout->addWidget(add, 0, Qt::AlignLeft);
    setValues({});
}

void ContactValuesEdit::setValues(const QList<ContactCardValue> &values)
{
    // takeAt() hands the item over, and deleting a layout item doesn't delete its widget, so both
    // are deleted, the widget first because it is reached through the item.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ContactCardValue &value : values)
        addRow(value);
    // Somewhere to type the first one.
    if (values.isEmpty())
        addRow();
}

QWidget *ContactValuesEdit::addRow(const ContactCardValue &value)
{
    // Without a parent until m_rows->addWidget() below. The controls become children of the row
    // through its own layout, so deleting the row deletes them too.
    auto *row = new Row;
    row->originalTypes = value.types;

    row->text = new QLineEdit(value.text);
    // Room for a whole usual address or number beside the type controls.
    row->text->setMinimumWidth(row->text->fontMetrics().averageCharWidth() * 26);
    row->text->setAccessibleName(m_kind == Emails ? amicorText("@info:accessible", "E-mail address").toString()
                                                  : amicorText("@info:accessible", "Phone number").toString());
    row->kind = new QComboBox;
    const QStringList kinds = kindTypes(m_kind);
    for (const QString &kind : kinds)
        row->kind->addItem(kindText(kind), kind);
    row->kind->addItem(kindText(QString()), QString());
    // A card's "cell" number that is also "home" shows as mobile: the first kind offered wins.
    row->kind->setCurrentIndex(row->kind->findData(value.kind(kinds)));
    row->kind->setAccessibleName(amicorText("@info:accessible", "Type").toString());
    row->preferred = new QCheckBox(amicorText("value type", "Preferred").toString());
    row->preferred->setChecked(value.isPreferred());
    auto *remove = new QToolButton;
    remove->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
    // A text to fall back on when the icon theme has no "list-remove"; the accessible name and the
    // tool tip carry the word.
    remove->setText(QStringLiteral("−"));
    remove->setAccessibleName(amicorText("@action:button", "Remove").toString());
    remove->setToolTip(remove->accessibleName());
    // Set up before these connections: only the user's choices count as a change.
    connect(row->kind, &QComboBox::currentIndexChanged, this, [row] { row->changed = true; });
    connect(row->preferred, &QCheckBox::toggled, this, [row] { row->changed = true; });
    connect(remove, &QToolButton::clicked, this, [this, row] { removeRow(row); });

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row->text, 1);
    layout->addWidget(row->kind);
    layout->addWidget(row->preferred);
    layout->addWidget(remove);
    m_rows->addWidget(row);
    return row->text;
}

void ContactValuesEdit::removeRow(QWidget *rowWidget)
{
    // Taken out of the layout first, so values() stops counting the row at once. Deletion must
    // wait, because the call comes from the clicked() signal of a button inside this very row;
    // until then the row is still a child of this widget, so it is hidden.
    m_rows->removeWidget(rowWidget);
    rowWidget->deleteLater();
    rowWidget->hide();
}

QList<ContactCardValue> ContactValuesEdit::values() const
{
    QList<ContactCardValue> values;
    for (int i = 0; i < m_rows->count(); ++i) {
        // The layout holds rows only.
        const auto *row = static_cast<const Row *>(m_rows->itemAt(i)->widget());
        const QString text = row->text->text().trimmed();
        // Blank rows, such as the one setValues() adds for an empty list, give no value, so an
        // untouched editor of a card without numbers returns an empty list.
        if (text.isEmpty())
            continue;
        // A number with the types "cell" and "home" shows as Mobile. Left alone, or with only its
        // digits edited, it returns both types. Once the type or the tick was changed,
        // typesWithKind() makes the new types from the original ones, the two controls and the
        // kinds offered.
        const ContactCardValue original{text, row->originalTypes};
        values.append({text, row->changed ? original.typesWithKind(row->kind->currentData().toString(), row->preferred->isChecked(),
                                                                   kindTypes(m_kind))
                                          : row->originalTypes});
    }
    return values;
}
} // namespace Amicor
