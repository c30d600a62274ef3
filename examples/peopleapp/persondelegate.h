// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtWidgets/QStyledItemDelegate>

/*
    A person row of the people app: the picture (photo or initials tile, Amicor::PersonAvatar),
    the name, and under it what tells two persons of one name apart: the e-mail address or
    else the number, and the number of contacts of a merged person.
*/
class PersonDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    //! The second line of the row \a index of a persons model (or a proxy of one).
    static QString detailsOf(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
