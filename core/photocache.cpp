// SPDX-License-Identifier: LGPL-2.1-or-later
#include "photocache_p.h"

#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QPixmapCache>

using namespace Amicor;

namespace
{
// What an entry of the placeholder costs: its pixels are shared, not its own.
constexpr qsizetype sharedEntryCost = 64;

// The first step of this chain that yields a picture answers; null when none does.
QVariant decodedPhoto(const AbstractContact::Ptr &contact, qsizetype *bytes)
{
    const QVariant picture = contact->propertyValue(AbstractContact::PictureProperty);
    if (picture.canConvert<QImage>()) {
        const QImage image = picture.value<QImage>();
        if (!image.isNull()) {
            *bytes = image.sizeInBytes();
            return image;
        }
    }
    const auto ofPixmap = [bytes](const QPixmap &pixmap) {
        *bytes = qsizetype(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
        return QVariant(pixmap);
    };
    if (picture.canConvert<QPixmap>()) {
        const QPixmap pixmap = picture.value<QPixmap>();
        if (!pixmap.isNull())
            return ofPixmap(pixmap);
    }
    if (picture.canConvert<QUrl>()) {
        const QUrl url = picture.toUrl();
        if (url.isLocalFile()) {
            const QPixmap pixmap(url.toLocalFile());
            if (!pixmap.isNull())
                return ofPixmap(pixmap);
        }
    }
    return QVariant();
}
} // namespace

PhotoCache::PhotoCache(qsizetype budget)
    : m_photos(budget)
{
}

QVariant PhotoCache::photo(const AbstractContact::Ptr &contact)
{
    if (const QVariant *kept = m_photos.object(contact.data()))
        return *kept;
    qsizetype bytes = sharedEntryCost;
    QVariant photo = decodedPhoto(contact, &bytes);
    if (photo.isNull())
        photo = placeholder();
    // A picture larger than the whole budget is answered, not kept (insert() drops it).
    m_photos.insert(contact.data(), new QVariant(photo), qMax(bytes, sharedEntryCost));
    return photo;
}

void PhotoCache::forget(const AbstractContact *contact)
{
    m_photos.remove(contact);
}

void PhotoCache::clear()
{
    m_photos.clear();
}

QVariant PhotoCache::placeholder()
{
    // In QPixmapCache, not a static: the application empties it before the pixmaps'
    // backend goes, and it would make the pixmap again should it ever be evicted.
    static const QString key = QStringLiteral("org.vantor.amicor/dummy_avatar");
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(QStringLiteral(":/org.vantor.amicor/pixmaps/dummy_avatar.png"));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}
