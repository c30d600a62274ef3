// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxwidgets_export.h"

#include <QtCore/QScopedPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QStyledItemDelegate>

class QAbstractItemView;
class VxExtendableItemDelegatePrivate;

/*!
    An item delegate that unfolds a widget of the caller's, the extender, below a row.

    Items that hold true in ExtendIndicatorRole get an indicator at their left:
    the extend pixmap while folded, the contract pixmap while unfolded (the style's
    arrows where no pixmap is set). extendItem() hands the delegate a widget; it goes
    into the view's viewport right below its row, which grows by the extender's height,
    and stays there as the view scrolls, resizes and moves rows. Extenders go away with
    contractItem(), with their row, and when the model resets.

    \code
    auto *delegate = new VxExtendableItemDelegate(view);
    view->setItemDelegate(delegate);
    connect(view, &QAbstractItemView::doubleClicked, delegate, [delegate](const QModelIndex &index) {
        if (delegate->isExtended(index))
            delegate->contractItem(index);
        else
            delegate->extendItem(new QLabel(index.data().toString()), index);
    });
    \endcode

    The delegate, its view and the extenders live on the GUI thread; extenders are placed
    from the event loop, after the view has laid out its rows.
*/
class VXWIDGETS_EXPORT VxExtendableItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    //! The model role that the delegate reads.
    enum ExtenderRole {
        //! An item holding true here gets the extend or contract indicator.
        ExtendIndicatorRole = Qt::UserRole + 200,
    };
    Q_ENUM(ExtenderRole)

    //! A delegate for the view \a parent, whose viewport hosts the extenders; without a view no row extends.
    explicit VxExtendableItemDelegate(QAbstractItemView *parent);
    ~VxExtendableItemDelegate() override;

    //! Paints the row first (indicator, check box, icon, text); the extender paints itself.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    //! The row's own size, plus the indicator's width and the extender's height.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /*!
        Shows \a extender below the row of \a index; the delegate takes ownership of it.
        An extender that the row had before is deleted. Null or invalid arguments are ignored.
    */
    void extendItem(QWidget *extender, const QModelIndex &index);
    //! Folds the row of \a index and deletes its extender; does nothing if it isn't extended.
    void contractItem(const QModelIndex &index);
    //! Folds every row.
    void contractEveryItem();
    //! True while an extender is shown below the row of \a index; false for an invalid index.
    bool isExtended(const QModelIndex &index) const;
    //! The extender shown below \a index, or null.
    QWidget *extender(const QModelIndex &index) const;

    //! The indicator of a folded row; null (the default) draws the style's arrow.
    QPixmap extendPixmap() const;
    //! Sets the indicator of a folded row; the rows painted from then on use it.
    void setExtendPixmap(const QPixmap &pixmap);
    //! The indicator of an unfolded row; null (the default) draws the style's arrow.
    QPixmap contractPixmap() const;
    //! Sets the indicator of an unfolded row; the rows painted from then on use it.
    void setContractPixmap(const QPixmap &pixmap);

Q_SIGNALS:
    //! extendItem() took \a extender for the row of \a index; it is placed from the event loop.
    void extenderShown(QWidget *extender, const QModelIndex &index);
    //! \a extender is about to be deleted; \a index may already be invalid (its row went away).
    void extenderAboutToBeDeleted(QWidget *extender, const QModelIndex &index);

protected:
    //! Passes clicks on with the row's own rectangle, so that its check box hits where it is painted.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    //! Places the extenders again when the viewport is resized, letting every viewport event through; editors' events go to the base.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Q_DECLARE_PRIVATE(VxExtendableItemDelegate)
    Q_DISABLE_COPY(VxExtendableItemDelegate)
    QScopedPointer<VxExtendableItemDelegatePrivate> d_ptr;
};
