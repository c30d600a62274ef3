// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorwidgets_export.h"

#include "vxextendableitemdelegate.h"

#include <QtCore/QItemSelection>
#include <QtCore/QSize>

/*!
    The delegate of the merge dialog's list of duplicates. Each row is a person whose
    child items are its candidate duplicates: the row shows the pictures of up to five
    candidates from its middle on, after a separator line, and unfolds, when selected
    or double-clicked, into a label that lists every candidate with the reasons of its
    match, what the candidate's card holds (e-mail address, number, source) and a "Not the
    same person" link, which emits apartRequested().

    The candidates are read from the model of the view: their decoration (a QIcon) and
    their Amicor::Match in Amicor::MergeDialog::MatchItemRole. GUI thread only.
*/
// Outside the Amicor namespace: an older class, kept where existing callers name it.
class AMICORWIDGETS_EXPORT MergeDelegate : public VxExtendableItemDelegate
{
    Q_OBJECT
public:
    //! A delegate for the view \a parent, with the themed "arrow-right" and "arrow-down" icons as indicators.
    explicit MergeDelegate(QAbstractItemView *parent);
    ~MergeDelegate() override;

    //! Paints the row as the base does, then the first five candidates' pictures and a separator line.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    //! The size of a candidate's picture, and the size hint of every item of the list.
    static QSize pictureSize();

    //! The size of a candidate's picture: 35 × 35.
    static QSize s_decorationSize;
    //! The size of the extend and contract indicators: 15 × 15.
    static QSize s_arrowSize;

public Q_SLOTS:
    //! Toggles the row \a parent: folds it when unfolded, otherwise unfolds it as a selection would.
    void onClickContactParent(const QModelIndex &parent);
    //! Folds the first index of \a old when unfolded, then unfolds the first index of \a now.
    void onSelectedContactsChanged(const QItemSelection &now, const QItemSelection &old);

Q_SIGNALS:
    //! The user said, in an unfolded row, that the candidate \a candidate is not the same person as the row's.
    void apartRequested(const QModelIndex &candidate);

protected:
    //! The base's options, with the name elided before the separator line.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void extendWithReasons(const QModelIndex &index);
    Q_DISABLE_COPY(MergeDelegate)
};
