// SPDX-License-Identifier: LGPL-2.1-or-later
#include "avatardelegate.h"

#include <QtWidgets/QAbstractItemView>

void AvatarDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *view = qobject_cast<const QAbstractItemView *>(option->widget);
    if (!view || !(option->features & QStyleOptionViewItem::HasDecoration))
        return;
    // The icon scales the picture down when painted into the smaller size.
    option->decorationSize = option->decorationSize.scaled(view->iconSize(), Qt::KeepAspectRatio)
                                 .boundedTo(view->iconSize());
}
