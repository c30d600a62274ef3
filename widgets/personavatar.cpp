// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personavatar.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QFont>
#include <QtGui/QPainter>

namespace Amicor
{
// Picks and paints the pixmap that stands for a person. photoOf() comes first and turns a property
// value into a QImage, null when there is none; picture() then either scales that photo to fit or
// falls back to placeholder(), which paints a tile from colorOf() and initialsOf(). The functions
// share no state, so each can be called alone.
QColor PersonAvatar::colorOf(const QString &name)
{
    // Not qHash(): its seed differs from process to process, and a person's colour must not.
    quint32 hash = 2166136261u;
    // Case folding gives "Ana" and "ANA" one colour. Each step takes a whole 16-bit unit, so
    // hashing the name byte by byte would give other hues.
    for (const QChar c : name.toCaseFolded()) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return QColor::fromHsvF(float(hash % 360) / 360.0f, 0.45f, 0.70f);
}

QString PersonAvatar::initialsOf(const QString &name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString initials = words.constFirst().left(1);
    // The middle words are passed over: "Ana Maria Müller" gives "AM".
    if (words.size() > 1)
        initials += words.constLast().left(1);
    return initials.toUpper();
}

QImage PersonAvatar::photoOf(const QVariant &picture)
{
    switch (picture.typeId()) {
    case QMetaType::QImage:
        return picture.value<QImage>();
    case QMetaType::QPixmap:
        return picture.value<QPixmap>().toImage();
    case QMetaType::QUrl: {
        const QUrl url = picture.toUrl();
        // A remote URL is not fetched. An unreadable file gives a null image too, so picture()
        // shows the placeholder for both.
        return url.isLocalFile() ? QImage(url.toLocalFile()) : QImage();
    }
    default:
        return QImage();
    }
}

QPixmap PersonAvatar::placeholder(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    // Size 96 at ratio 2 makes 192 device pixels; once the ratio is set, the painting below still
    // counts to 96.
    QPixmap tile(size * devicePixelRatio);
    tile.setDevicePixelRatio(devicePixelRatio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    const qreal radius = qMin(size.width(), size.height()) / 6.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(name));
    painter.drawRoundedRect(bounds, radius, radius);

    QFont font = painter.font();
    font.setPixelSize(qMax(6, int(qMin(size.width(), size.height()) * 0.4)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(bounds, Qt::AlignCenter, initialsOf(name));
    return tile;
}

QPixmap PersonAvatar::picture(const QImage &photo, const QString &name, const QSize &size, qreal devicePixelRatio)
{
    if (photo.isNull() || qMax(photo.width(), photo.height()) < smallestPhoto)
        return placeholder(name, size, devicePixelRatio);
    // Down, smoothly; never past the photo's own size: an enlarged photo shows its pixels.
    // (On a high-density screen its own size is counted in device-independent pixels.)
    const QSize shown = photo.size().scaled(photo.size().boundedTo(size), Qt::KeepAspectRatio);
    // A 400 x 300 photo for 96 x 96 is shown as 96 x 72, which is 192 x 144 device pixels at ratio
    // 2.
    const QSize device = shown * devicePixelRatio;
    const QImage scaled = device == photo.size() ? photo : photo.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(scaled);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
} // namespace Amicor
