// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contactentry.h"

#include <vcardconverter.h>

#include <QtCore/QBuffer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

using namespace Amicor;

namespace
{
// The size of a picture property (an image, or a local file), or an invalid size without one.
QSize pictureSize(const QVariant &picture)
{
    if (picture.canConvert<QImage>()) {
        const QImage image = picture.value<QImage>();
        if (!image.isNull())
            return image.size();
    }
    if (picture.canConvert<QUrl>()) {
        const QUrl url = picture.toUrl();
        if (url.isLocalFile())
            return QImageReader(url.toLocalFile()).size();
    }
    return {};
}
} // namespace

ContactEntry::ContactEntry(const AbstractContact::Ptr &contact)
{
    if (!contact)
        return;
    const QVariant parsed = contact->propertyValue(AbstractContact::VCardEntryProperty);
    if (parsed.canConvert<VxContacts::Addressee>()) {
        m_entry = parsed.value<VxContacts::Addressee>();
        m_fromSource = true;
        return;
    }
    const QByteArray card = contact->propertyValue(AbstractContact::VCardProperty).toByteArray();
    if (!card.isEmpty())
        m_entry = VxContacts::VCardConverter().parseVCard(card);
    m_pictureSize = pictureSize(contact->propertyValue(AbstractContact::PictureProperty));
}

QSize ContactEntry::photoSize() const
{
    if (!m_fromSource)
        return m_pictureSize;
    const VxContacts::Picture photo = m_entry.photo();
    return photo.isIntern() ? imageSize(photo.rawData()) : QSize();
}

QSize ContactEntry::imageSize(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format from the bytes, as the picture itself is decoded: a card's declared type is often wrong.
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() || !reader.canRead())
        return size;
    // A format whose header doesn't tell: decoded after all.
    return reader.read().size();
}
