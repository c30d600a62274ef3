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
    : m_contact(contact)
    , m_read(std::make_shared<Read>())
{
}

const ContactEntry::Card &ContactEntry::card() const
{
    std::call_once(m_read->once, [this] {
        Card &card = m_read->card;
        if (!m_contact)
            return;
        const QVariant parsed = m_contact->propertyValue(AbstractContact::VCardEntryProperty);
        if (parsed.canConvert<VxContacts::Addressee>()) {
            card.entry = parsed.value<VxContacts::Addressee>();
            card.fromSource = true;
            return;
        }
        const QByteArray text = m_contact->propertyValue(AbstractContact::VCardProperty).toByteArray();
        if (!text.isEmpty())
            card.entry = VxContacts::VCardConverter().parseVCard(text);
        card.pictureSize = pictureSize(m_contact->propertyValue(AbstractContact::PictureProperty));
    });
    return m_read->card;
}

QSize ContactEntry::photoSize() const
{
    const Card &read = card();
    if (!read.fromSource)
        return read.pictureSize;
    const VxContacts::Picture photo = read.entry.photo();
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
