// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondetailspresentation_p.h"

#include "amicortext_p.h"

#include <QtCore/QMetaObject>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>

namespace Amicor
{
// Builds the header of the details view in code: labels in a grid on the widget passed in.
// setupUi() has to run first, since it creates the labels that showNoPerson() writes to, and it
// calls that method itself near its end. Labels and layout belong to the widget, so the pointers
// kept here are good only while it lives.
void PersonDetailsPresentation::setupUi(QWidget *widget)
{
    if (widget->objectName().isEmpty())
        widget->setObjectName(QStringLiteral("PersonDetailsPresentation"));
    widget->setMaximumSize(QWIDGETSIZE_MAX, 96);

    gridLayout = new QGridLayout(widget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    detailsLabel = new QLabel(widget);
    detailsLabel->setObjectName(QStringLiteral("detailsLabel"));
    gridLayout->addWidget(detailsLabel, 1, 2, 1, 1);

    avatarPixmapLabel = new QLabel(widget);
    avatarPixmapLabel->setObjectName(QStringLiteral("avatarPixmapLabel"));
    QSizePolicy avatarPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    avatarPolicy.setHorizontalStretch(0);
    avatarPolicy.setVerticalStretch(0);
    avatarPolicy.setHeightForWidth(avatarPixmapLabel->sizePolicy().hasHeightForWidth());
    avatarPixmapLabel->setSizePolicy(avatarPolicy);
    avatarPixmapLabel->setMinimumSize(0, 0);
    avatarPixmapLabel->setMaximumSize(96, 96);
    // Spans rows 0 to 3, so name and details stack beside the avatar. The expanding spacer in
    // column 3 takes the spare width.
    gridLayout->addWidget(avatarPixmapLabel, 0, 0, 4, 1);

    gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3, 1, 1);

    presencePixmapLabel = new QLabel(widget);
    presencePixmapLabel->setObjectName(QStringLiteral("presencePixmapLabel"));
    presencePixmapLabel->setMaximumSize(64, 64);
    gridLayout->addWidget(presencePixmapLabel, 0, 1, 1, 1);

    nameLabel = new QLabel(widget);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    // A contact's name, never markup.
    nameLabel->setTextFormat(Qt::PlainText);
    QFont nameFont = nameLabel->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    nameFont.setBold(true);
    nameLabel->setFont(nameFont);
    gridLayout->addWidget(nameLabel, 0, 2, 1, 1);

    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 2, 1, 1);

    showNoPerson();
    // Pairs children with slots by object name, so it has to come after the names are set.
    QMetaObject::connectSlotsByName(widget);
}

void PersonDetailsPresentation::showNoPerson()
{
    // A QLabel holds either a text or a pixmap, so setting the text also drops the photo shown
    // before.
    avatarPixmapLabel->setText(amicorText("", "Avatar").toString());
    presencePixmapLabel->clear();
    nameLabel->clear();
}
} // namespace Amicor
