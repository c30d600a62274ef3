// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondelegate.h"

#include <abstractcontact.h>
#include <personavatar.h>
#include <personsmodel.h>

#include <QtGui/QPainter>
#include <QtGui/QPixmapCache>
#include <QtWidgets/QApplication>

namespace
{
// Draws a person's row in two lines beside a picture, and measures it. paint() lets the style draw
// the background, takes the picture from avatarOf(), which keeps finished pictures in the
// application-wide QPixmapCache, and the second line from detailsOf(). sizeHint() uses the same
// constants and the same font factor as paint(), so a change to the layout must be made in both.
constexpr int avatarSize = 32;
constexpr int padding = 6;

QPixmap avatarOf(const QModelIndex &index, qreal devicePixelRatio)
{
    // Made once per picture and name, not once per paint: scaling a photo is slow, and
    // asking a contact whether it has one may read its card. The model keeps the photo.
    const QString name = index.data().toString();
    const QVariant photo = index.data(Amicor::PersonsModel::PhotoRole);
    // The photo may be a QImage or a QPixmap. A changed photo has another cache key, so its old
    // picture is no longer found; a value that is neither gives the key of a null pixmap, 0.
    const qint64 photoKey = photo.typeId() == QMetaType::QImage ? photo.value<QImage>().cacheKey() : photo.value<QPixmap>().cacheKey();
    // The ratio is part of the key because screens of different density need different pixmaps,
    // and the name because the initials are made from it.
    const QString key = QStringLiteral("peopleapp-avatar:%1:%2:%3:%4")
                            .arg(index.data(Amicor::PersonsModel::PersonUriRole).toString())
                            .arg(photoKey)
                            .arg(devicePixelRatio)
                            .arg(name);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // The model answers a person without a photo with its dummy avatar: initials instead.
    const auto contact = index.data(Amicor::PersonsModel::PersonVCardRole).value<Amicor::AbstractContact::Ptr>();
    const bool hasPhoto = contact && !contact->propertyValue(Amicor::AbstractContact::PictureProperty).isNull();
    const QSize size(avatarSize, avatarSize);
    pixmap = hasPhoto ? Amicor::PersonAvatar::picture(Amicor::PersonAvatar::photoOf(photo), name, size, devicePixelRatio)
                      : Amicor::PersonAvatar::placeholder(name, size, devicePixelRatio);
    // The cache may drop entries when it is full; the picture is then made again at the next
    // paint.
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
} // namespace

// A person without an e-mail address, with the number 555 and three contacts, gives "555 · 3
// contacts". With nothing to tell the result is empty, and paint() centres the name alone. The
// index must be valid, as its model is asked for the child rows.
QString PersonDelegate::detailsOf(const QModelIndex &index)
{
    QStringList parts;
    const auto contact = index.data(Amicor::PersonsModel::PersonVCardRole).value<Amicor::AbstractContact::Ptr>();
    if (contact) {
        QString reach = contact->propertyValue(Amicor::AbstractContact::EmailProperty).toString();
        if (reach.isEmpty())
            reach = contact->propertyValue(Amicor::AbstractContact::PhoneNumberProperty).toString();
        if (!reach.isEmpty())
            parts.append(reach);
    }
    const int contacts = index.model()->rowCount(index);
    if (contacts > 1)
        parts.append(tr("%n contacts", "of a merged person", contacts));
    return parts.join(QStringLiteral(" · "));
}

void PersonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The panel only (selection, hover, focus); the rest is the row's own.
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // Half the padding above and below adds up to the one padding that sizeHint() adds to the
    // height: a row of 38 leaves 32, just the avatar.
    const QRect rect = option.rect.adjusted(padding, padding / 2, -padding, -padding / 2);
    const QRect avatarRect(rect.left(), rect.top() + (rect.height() - avatarSize) / 2, avatarSize, avatarSize);
    const QPixmap avatar = avatarOf(index, painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    // The size in layout units, not pixels: a pixmap of 64 pixels at ratio 2 counts as 32.
    const QSize shown = avatar.deviceIndependentSize().toSize();
    // A picture smaller than the square is centred in it: one 20 high starts (32 - 20) / 2 = 6
    // lower.
    painter->drawPixmap(QRect(avatarRect.topLeft() + QPoint((avatarSize - shown.width()) / 2, (avatarSize - shown.height()) / 2), shown), avatar);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QRect textRect = rect.adjusted(avatarSize + padding, 0, 0, 0);
    const QString details = detailsOf(index);
    const QFontMetrics nameMetrics(option.font);
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.85);
    const QFontMetrics smallMetrics(small);
    const int textHeight = nameMetrics.height() + (details.isEmpty() ? 0 : smallMetrics.height());
    // The lines are centred as one block: a name 17 high without details, in a height of 32,
    // starts 15 / 2 = 7 below the top.
    int y = textRect.top() + (textRect.height() - textHeight) / 2;

    // The view paints its other rows with the same painter, so pen and font must be put back.
    painter->save();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(QRect(textRect.left(), y, textRect.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
    y += nameMetrics.height();
    if (!details.isEmpty()) {
        painter->setFont(small);
        // On a selected row the second line takes the highlight's text colour as well, as the
        // placeholder colour is meant for the plain background.
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        painter->drawText(QRect(textRect.left(), y, textRect.width(), smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(details, Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

QSize PersonDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.85);
    // Every row as tall as one with details: uniform rows scroll fast and look calm.
    const int text = QFontMetrics(option.font).height() + QFontMetrics(small).height();
    // With lines of 20 and 17 the text needs 37, more than the avatar's 32, so the row is 37 + 6 =
    // 43 high; the width is 32 + 18 + 100 = 150.
    return QSize(avatarSize + 3 * padding + 100, qMax(avatarSize, text) + padding);
}
