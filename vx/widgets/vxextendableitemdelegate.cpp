// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxextendableitemdelegate.h"

#include <QtCore/QEvent>
#include <QtCore/QList>
#include <QtCore/QtMath>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

namespace
{
// Space around the indicator, on either side.
constexpr int indicatorMargin = 4;
// The drawn arrows' size where no pixmap is set.
constexpr int arrowSize = 12;

// One unfolded item and the widget shown for it. Either can go away while the entry is still in
// the list, so code reading an entry has to check both.
struct Extension {
    // Follows its item when rows move, and turns invalid once the item is removed or the model
    // resets, which is what dropInvalid() looks for.
    QPersistentModelIndex index;
    // Turns null if something else deletes the widget, such as its parent, the viewport.
    QPointer<QWidget> widget;
};
} // namespace

// Keeps the list of unfolded items and the room reserved for their extenders. extendItem() appends
// an entry, sizeHint() adds the extender's height to the item, and once the view has laid out its
// rows, place() moves the widget into the lower part of the item's rectangle. rowOption() takes
// the height and the indicator's width off again for painting and clicks, so a change to how one
// of these measures has to be made in the others too.
class VxExtendableItemDelegatePrivate
{
public:
    explicit VxExtendableItemDelegatePrivate(VxExtendableItemDelegate *q, QAbstractItemView *view)
        : q_ptr(q)
        , view(view)
        , viewport(view ? view->viewport() : nullptr)
    {
    }

    int find(const QModelIndex &index) const;
    int extenderHeight(const QModelIndex &index) const;
    int indicatorWidth() const;
    // The part of a painted row that is the row itself: no extender below, no indicator at the left.
    QStyleOptionViewItem rowOption(const QStyleOptionViewItem &option, const QModelIndex &index, QRect *indicator) const;

    void follow(const QAbstractItemModel *newModel);
    void drop(int position);
    void dropInvalid();
    void schedulePlacement();
    void place();

    VxExtendableItemDelegate *const q_ptr;
    // May be null; extendItem() then refuses to work, so the list stays empty and place() has
    // nothing to look up.
    QAbstractItemView *const view;
    // Kept apart: the filter still sees the viewport's events while the view is half destroyed.
    QPointer<QWidget> viewport;
    // A list, not a hash: persistent indexes change as rows move, and so would their hashes.
    QList<Extension> extensions;
    // Turns null when the model is destroyed, so a new model at the same address isn't mistaken
    // for the old one.
    QPointer<const QAbstractItemModel> model;
    QList<QMetaObject::Connection> modelConnections;
    QPixmap extendPixmap;
    QPixmap contractPixmap;
    // True from schedulePlacement() until place() starts, so a burst of scroll or model signals
    // costs one placement.
    bool placementPending = false;

    Q_DECLARE_PUBLIC(VxExtendableItemDelegate)
};

// Searches linearly and compares the whole index, column included; -1 means not extended.
int VxExtendableItemDelegatePrivate::find(const QModelIndex &index) const
{
    // An entry whose row was just removed holds an invalid index until dropInvalid() runs, and
    // would compare equal to an invalid argument.
    if (!index.isValid())
        return -1;
    for (int i = 0; i < extensions.size(); ++i) {
        if (extensions.at(i).index == index)
            return i;
    }
    return -1;
}

// Gives 0 for an item without a living extender, so callers add or subtract the result without
// asking first.
int VxExtendableItemDelegatePrivate::extenderHeight(const QModelIndex &index) const
{
    const int position = find(index);
    if (position < 0 || !extensions.at(position).widget)
        return 0;
    const QWidget *widget = extensions.at(position).widget;
    // A plain widget without a layout has a size hint of -1; the minimum height keeps the result
    // from going negative. A hint of 40 with a minimum of 60 gives 60.
    return qMax(widget->sizeHint().height(), widget->minimumHeight());
}

int VxExtendableItemDelegatePrivate::indicatorWidth() const
{
    // The wider pixmap counts in both states, so the text doesn't shift when a row folds. Without
    // pixmaps the result is 12 + 2 * 4 = 20; with pixmaps 16 and 22 wide it is 30.
    const qreal pixmapWidth = qMax(extendPixmap.deviceIndependentSize().width(), contractPixmap.deviceIndependentSize().width());
    return qMax(qCeil(pixmapWidth), arrowSize) + 2 * indicatorMargin;
}

QStyleOptionViewItem VxExtendableItemDelegatePrivate::rowOption(const QStyleOptionViewItem &option,
                                                               const QModelIndex &index, QRect *indicator) const
{
    QStyleOptionViewItem row(option);
    // Done before the indicator is cut off, so that the indicator is centred on the row and not on
    // row plus extender.
    row.rect.setHeight(row.rect.height() - extenderHeight(index));
    QRect indicatorRect;
    if (index.data(VxExtendableItemDelegate::ExtendIndicatorRole).toBool()) {
        const int width = indicatorWidth();
        if (option.direction == Qt::RightToLeft) {
            // QRect::right() is left + width - 1, hence the + 1: in a row from 0 to 199, an
            // indicator 20 wide covers 180 to 199 and the row then ends at 179.
            indicatorRect = QRect(row.rect.right() - width + 1, row.rect.top(), width, row.rect.height());
            row.rect.setRight(indicatorRect.left() - 1);
        } else {
            indicatorRect = QRect(row.rect.left(), row.rect.top(), width, row.rect.height());
            row.rect.setLeft(indicatorRect.right() + 1);
        }
    }
    // A null rectangle tells paint() that the item has no indicator; editorEvent() passes no
    // pointer, as it needs only the row.
    if (indicator)
        *indicator = indicatorRect;
    return row;
}

// Ties the list to one model at a time. extendItem() calls this before it searches or appends, so
// the entries always share one model.
void VxExtendableItemDelegatePrivate::follow(const QAbstractItemModel *newModel)
{
    if (newModel == model)
        return;
    // The view got another model: the old one's extenders have no row any more.
    while (!extensions.isEmpty())
        drop(extensions.size() - 1);
    for (const QMetaObject::Connection &connection : std::as_const(modelConnections))
        QObject::disconnect(connection);
    modelConnections.clear();
    model = newModel;
    if (!newModel)
        return;

    Q_Q(VxExtendableItemDelegate);
    const auto sweep = [this] { dropInvalid(); };
    const auto placeLater = [this] { schedulePlacement(); };
    // The model updates its persistent indexes before it emits these signals, so the sweep already
    // finds removed rows as invalid entries. The signals that only place again leave the entries
    // valid but can shift or resize their rows.
    modelConnections = {
        QObject::connect(newModel, &QAbstractItemModel::rowsRemoved, q, sweep),
        QObject::connect(newModel, &QAbstractItemModel::columnsRemoved, q, sweep),
        QObject::connect(newModel, &QAbstractItemModel::modelReset, q, sweep),
        QObject::connect(newModel, &QAbstractItemModel::layoutChanged, q, sweep),
        QObject::connect(newModel, &QAbstractItemModel::rowsInserted, q, placeLater),
        QObject::connect(newModel, &QAbstractItemModel::rowsMoved, q, placeLater),
        QObject::connect(newModel, &QAbstractItemModel::dataChanged, q, placeLater),
        QObject::connect(newModel, &QObject::destroyed, q, [this] {
            while (!extensions.isEmpty())
                drop(extensions.size() - 1);
        }),
    };
}

void VxExtendableItemDelegatePrivate::drop(int position)
{
    Q_Q(VxExtendableItemDelegate);
    // Taken out before any signal is emitted, so slots that end up in sizeHint() or isExtended()
    // already see a folded row.
    const Extension extension = extensions.takeAt(position);
    // Lets the view take back the extender's height; a removed row has none to give back.
    if (extension.index.isValid())
        Q_EMIT q->sizeHintChanged(extension.index);
    if (!extension.widget)
        return;
    Q_EMIT q->extenderAboutToBeDeleted(extension.widget, extension.index);
    // Later: the extender may be the one asking to be folded, from one of its own slots.
    extension.widget->hide();
    extension.widget->deleteLater();
}

void VxExtendableItemDelegatePrivate::dropInvalid()
{
    // Backwards, because drop(i) moves the later entries down by one and a forward loop would skip
    // the next.
    for (int i = extensions.size() - 1; i >= 0; --i) {
        if (!extensions.at(i).index.isValid())
            drop(i);
    }
    // Needed even if nothing was dropped: the remaining rows may have moved.
    schedulePlacement();
}

// The delegate is the context of the queued call, so the call is discarded if the delegate is
// destroyed first.
void VxExtendableItemDelegatePrivate::schedulePlacement()
{
    if (placementPending)
        return;
    placementPending = true;
    // After the view has laid out its rows again, which it also does from the event loop.
    QMetaObject::invokeMethod(q_func(), [this] { place(); }, Qt::QueuedConnection);
}

void VxExtendableItemDelegatePrivate::place()
{
    // Cleared first, so that a request made while visualRect() lays out the rows queues another
    // pass instead of being lost.
    placementPending = false;
    for (const Extension &extension : std::as_const(extensions)) {
        QWidget *widget = extension.widget;
        if (!widget)
            continue;
        // visualRect() runs a pending layout first, and is empty for rows the view hides.
        const QRect row = view->visualRect(extension.index);
        // The entry stays in the list, so a later pass shows the widget again once its row has a
        // rectangle.
        if (row.isEmpty()) {
            widget->hide();
            continue;
        }
        const int height = extenderHeight(extension.index);
        // Aligned to the bottom of the item: for an item from 100 to 179 and an extender 60 high,
        // the top is 179 + 1 - 60 = 120, which leaves 100 to 119 to the row.
        widget->setGeometry(row.left(), row.bottom() + 1 - height, row.width(), height);
        widget->show();
    }
}

VxExtendableItemDelegate::VxExtendableItemDelegate(QAbstractItemView *parent)
    : QStyledItemDelegate(parent)
    , d_ptr(new VxExtendableItemDelegatePrivate(this, parent))
{
    Q_D(VxExtendableItemDelegate);
    if (!parent) {
        qWarning("VxExtendableItemDelegate: no view given, so no row can be extended");
        return;
    }
    d->viewport->installEventFilter(this);
    const auto placeLater = [d] { d->schedulePlacement(); };
    // visualRect() is relative to the viewport, so scrolling changes it and the extenders have to
    // follow.
    connect(parent->verticalScrollBar(), &QScrollBar::valueChanged, this, placeLater);
    connect(parent->horizontalScrollBar(), &QScrollBar::valueChanged, this, placeLater);
}

VxExtendableItemDelegate::~VxExtendableItemDelegate()
{
    Q_D(VxExtendableItemDelegate);
    // The extenders are children of the viewport, not of the delegate, and would otherwise stay
    // behind. If the viewport went first, the pointers are null and delete does nothing.
    for (const Extension &extension : std::as_const(d->extensions))
        delete extension.widget.data();
}

void VxExtendableItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_D(const VxExtendableItemDelegate);
    QRect indicator;
    QStyleOptionViewItem row = d->rowOption(option, index, &indicator);
    if (indicator.isNull()) {
        QStyledItemDelegate::paint(painter, row, index);
        return;
    }

    // The selection and hover panel spans the indicator as well.
    QStyleOptionViewItem panel(option);
    initStyleOption(&panel, index);
    // Both rectangles have the shortened height, so the panel ends above the extender.
    panel.rect = row.rect.united(indicator);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    // After the panel, which would otherwise cover the icon and text.
    QStyledItemDelegate::paint(painter, row, index);

    const bool extended = d->find(index) >= 0;
    const QPixmap &pixmap = extended ? d->contractPixmap : d->extendPixmap;
    if (!pixmap.isNull()) {
        // The logical size: a 32 x 32 pixmap with a device pixel ratio of 2 takes up 16 x 16.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        painter->drawPixmap(QStyle::alignedRect(option.direction, Qt::AlignCenter, size, indicator).topLeft(), pixmap);
        return;
    }
    QStyleOption arrow(option);
    arrow.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(arrowSize, arrowSize), indicator);
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    // A folded arrow points towards the row's text, whichever side that is on.
    const QStyle::PrimitiveElement folded = rightToLeft ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight;
    if (option.state & QStyle::State_Selected)
        arrow.palette.setColor(QPalette::ButtonText, option.palette.color(QPalette::HighlightedText));
    style->drawPrimitive(extended ? QStyle::PE_IndicatorArrowDown : folded, &arrow, painter, widget);
}

// The counterpart of rowOption(): a base size of 100 x 20 with an indicator of 20 and an extender
// of 60 becomes 120 x 80.
QSize VxExtendableItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_D(const VxExtendableItemDelegate);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(ExtendIndicatorRole).toBool())
        size.rwidth() += d->indicatorWidth();
    size.rheight() += d->extenderHeight(index);
    return size;
}

void VxExtendableItemDelegate::extendItem(QWidget *extender, const QModelIndex &index)
{
    Q_D(VxExtendableItemDelegate);
    // On this return the caller still owns the extender.
    if (!extender || !index.isValid() || !d->view)
        return;
    if (d->viewport != d->view->viewport()) {
        // The view got a new viewport (QAbstractScrollArea::setViewport()).
        d->viewport = d->view->viewport();
        d->viewport->installEventFilter(this);
    }
    // Before the search, so that entries of a previous model are gone by then.
    d->follow(index.model());
    const int previous = d->find(index);
    if (previous >= 0) {
        // Dropping the entry here would delete the very widget being handed in.
        if (d->extensions.at(previous).widget == extender)
            return;
        d->drop(previous);
    }
    // Reparenting also hides the widget; place() shows it once its position is known.
    extender->setParent(d->viewport);
    // Opaque, so that nothing painted for the row shines through.
    extender->setAutoFillBackground(true);
    // Appended before sizeHintChanged(), so that the size the view then asks for includes the
    // extender.
    d->extensions.append({QPersistentModelIndex(index), extender});
    Q_EMIT sizeHintChanged(index);
    Q_EMIT extenderShown(extender, index);
    d->schedulePlacement();
}

void VxExtendableItemDelegate::contractItem(const QModelIndex &index)
{
    Q_D(VxExtendableItemDelegate);
    const int position = d->find(index);
    if (position < 0)
        return;
    d->drop(position);
    // The rows below move up, and their extenders with them.
    d->schedulePlacement();
}

void VxExtendableItemDelegate::contractEveryItem()
{
    Q_D(VxExtendableItemDelegate);
    // No placement afterwards, as no extender is left to move.
    while (!d->extensions.isEmpty())
        d->drop(d->extensions.size() - 1);
}

bool VxExtendableItemDelegate::isExtended(const QModelIndex &index) const
{
    Q_D(const VxExtendableItemDelegate);
    return d->find(index) >= 0;
}

QWidget *VxExtendableItemDelegate::extender(const QModelIndex &index) const
{
    Q_D(const VxExtendableItemDelegate);
    const int position = d->find(index);
    return position < 0 ? nullptr : d->extensions.at(position).widget.data();
}

QPixmap VxExtendableItemDelegate::extendPixmap() const
{
    Q_D(const VxExtendableItemDelegate);
    return d->extendPixmap;
}

void VxExtendableItemDelegate::setExtendPixmap(const QPixmap &pixmap)
{
    Q_D(VxExtendableItemDelegate);
    // Nothing is cached from the pixmap: indicatorWidth() measures it again on each call.
    d->extendPixmap = pixmap;
}

QPixmap VxExtendableItemDelegate::contractPixmap() const
{
    Q_D(const VxExtendableItemDelegate);
    return d->contractPixmap;
}

void VxExtendableItemDelegate::setContractPixmap(const QPixmap &pixmap)
{
    Q_D(VxExtendableItemDelegate);
    d->contractPixmap = pixmap;
}

bool VxExtendableItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    Q_D(VxExtendableItemDelegate);
    return QStyledItemDelegate::editorEvent(event, model, d->rowOption(option, index, nullptr), index);
}

bool VxExtendableItemDelegate::eventFilter(QObject *watched, QEvent *event)
{
    Q_D(VxExtendableItemDelegate);
    if (watched == d->viewport) {
        // A new viewport size can change the items' width, which the extenders share.
        if (event->type() == QEvent::Resize && !d->extensions.isEmpty())
            d->schedulePlacement();
        // Not the base's filter: it would take the viewport for an editor.
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
