// SPDX-License-Identifier: LGPL-2.1-or-later
#include "mergedelegate.h"

#include "amicortext_p.h"
#include "match.h"
#include "mergedialog.h"
#include "personsummary_p.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

// Adds candidate pictures to each row of a list and unfolds a label of match reasons below it.
// Painting reads the row's child items directly from the model, while clicks and selection changes
// go through slots that fold or unfold rows using the base delegate. The label's text is built at
// the moment of unfolding, so later model changes don't reach a label already shown. The arrow
// icons are shared by all delegates and released when the application object is destroyed.
QSize MergeDelegate::s_decorationSize(35, 35);
QSize MergeDelegate::s_arrowSize(15, 15);

namespace
{
// Candidates whose pictures a row shows.
constexpr int maxPictures = 5;
// Space between two pictures.
constexpr int pictureSpacing = 5;
// The separator line, left of the row's middle.
constexpr int separatorOffset = 35;

// Loaded once per process and shared by all delegates.
struct ArrowIcons {
    QIcon down = QIcon::fromTheme(QStringLiteral("arrow-down"));
    QIcon right = QIcon::fromTheme(QStringLiteral("arrow-right"));
};
Q_GLOBAL_STATIC(ArrowIcons, s_arrowIcons)

// Lets go of the icons with the application, while their engines still work.
void releaseArrowIcons()
{
    *s_arrowIcons = ArrowIcons{QIcon(), QIcon()};
}

const ArrowIcons &arrowIcons()
{
    // The comma expression registers the cleanup and then yields true; as a static initialiser it
    // runs on the first call only, so the routine is registered once.
    static const bool released = (qAddPostRoutine(releaseArrowIcons), true);
    Q_UNUSED(released)
    return *s_arrowIcons;
}

QString reasonsText(const QModelIndex &index)
{
    QString text;
    const QAbstractItemModel *model = index.model();
    const int candidates = model->rowCount(index);
    for (int row = 0; row < candidates; ++row) {
        const auto match = model->index(row, 0, index).data(Amicor::MergeDialog::MatchItemRole).value<Amicor::Match>();
        const QString name = match.secondIndex.data(Qt::DisplayRole).toString();
        const QString reasons = match.matchReasons().join(amicorText("reasons join", ", ").toString());
        // Names come from contact files: escaped, so that they show as written and never act as markup.
        text += amicorText("name: merge reasons", "%1: %2").subs(name.toHtmlEscaped()).subs(reasons.toHtmlEscaped()).toString();
        // What the card holds, so that the user sees whom the merge would join.
        const QString details = Amicor::PersonSummary::details(match.secondIndex);
        if (!details.isEmpty())
            text += QStringLiteral("<br/><small>%1</small>").arg(details.toHtmlEscaped());
        text += QStringLiteral(" <a href=\"apart:%1\">%2</a>")
                    .arg(row)
                    .arg(amicorText("@action:merge", "Not the same person").toString().toHtmlEscaped());
        text += QStringLiteral("<p/>");
    }
    return text;
}
} // namespace

MergeDelegate::MergeDelegate(QAbstractItemView *parent)
    : VxExtendableItemDelegate(parent)
{
    const ArrowIcons &icons = arrowIcons();
    // The down arrow marks an unfolded row and the right arrow a folded one.
    setContractPixmap(icons.down.pixmap(s_arrowSize, QIcon::Normal, QIcon::Off));
    setExtendPixmap(icons.right.pixmap(s_arrowSize, QIcon::Normal, QIcon::Off));
}

MergeDelegate::~MergeDelegate() = default;

QSize MergeDelegate::pictureSize()
{
    return s_decorationSize;
}

void MergeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    VxExtendableItemDelegate::initStyleOption(option, index);
    // The candidates' pictures take the right half of the row, after the separator: a
    // long name ends before it. What the style puts before the text is estimated from
    // the check box and the picture, the row's only other parts.
    const QWidget *widget = option->widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, option, widget) + 1;
    const int before = style->pixelMetric(QStyle::PM_IndicatorWidth, option, widget) + option->decorationSize.width() + 4 * margin;
    const int available = option->rect.width() / 2 - separatorOffset - before - pictureSpacing;
    option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, qMax(available, 0));
}

void MergeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStyleOptionViewItem row(option);
    VxExtendableItemDelegate::paint(painter, row, index);

    const QAbstractItemModel *model = index.model();
    const int pictures = qMin(model->rowCount(index), maxPictures);
    for (int i = 0; i < pictures; ++i) {
        const QIcon icon = model->index(i, 0, index).data(Qt::DecorationRole).value<QIcon>();
        const QPoint topLeft(option.rect.left() + i * (s_decorationSize.width() + pictureSpacing) + option.rect.width() / 2,
                             option.rect.top());
        painter->drawPixmap(topLeft, icon.pixmap(s_decorationSize, QIcon::Normal, QIcon::Off));
    }

    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
        group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    painter->save();
    painter->setPen(option.palette.color(group, QPalette::Window));
    const int x = option.rect.left() + option.rect.width() / 2 - separatorOffset;
    painter->drawLine(x, option.rect.bottom() - 5, x, option.rect.top() + 5);
    painter->restore();
}

void MergeDelegate::onClickContactParent(const QModelIndex &parent)
{
    if (isExtended(parent))
        contractItem(parent);
    else
        extendWithReasons(parent);
}

void MergeDelegate::onSelectedContactsChanged(const QItemSelection &now, const QItemSelection &old)
{
    const QModelIndexList left = old.indexes();
    // The old row is folded before the new one unfolds. Only the first index of each selection
    // counts, and a plain deselection, with nothing newly selected, just folds.
    if (!left.isEmpty() && isExtended(left.constFirst()))
        contractItem(left.constFirst());
    const QModelIndexList selected = now.indexes();
    if (!selected.isEmpty())
        extendWithReasons(selected.constFirst());
}

void MergeDelegate::extendWithReasons(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    auto *label = new QLabel(reasonsText(index), qobject_cast<QWidget *>(parent()));
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignRight);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Keeps the right-aligned text off the frame.
    label->setMargin(4);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    const QPersistentModelIndex group(index);
    connect(label, &QLabel::linkActivated, this, [this, group](const QString &link) {
        if (!group.isValid() || !link.startsWith(QLatin1String("apart:")))
            return;
        const QModelIndex candidate = group.model()->index(link.mid(6).toInt(), 0, group);
        if (candidate.isValid())
            Q_EMIT apartRequested(candidate);
    });
    extendItem(label, index);
}
