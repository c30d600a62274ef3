// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtWidgets/QStyledItemDelegate>

// Draws each person's picture at the view's icon size: the persons model hands out
// photos at their own size, which a plain delegate would paint as they are.
class AvatarDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
