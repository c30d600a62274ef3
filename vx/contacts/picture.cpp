// SPDX-License-Identifier: LGPL-2.1-or-later
#include "picture.h"

#include <QtCore/QBuffer>
#include <QtCore/QSharedData>
#include <QtGui/QImage>

namespace VxContacts
{
// Holds a picture as either a link or encoded image bytes in one implicitly shared block, where
// intern tells which of the two counts. Copies share that block until a setter writes through the
// non-const pointer, which detaches it first. Setters create a missing block and getters answer a
// null one with empty values, so a default picture allocates nothing.
class PicturePrivate : public QSharedData
{
public:
    QString url;
    QByteArray rawData;
    QString type;
    bool intern = false;
};

Picture::Picture() = default;

Picture::Picture(const QString &url, const QString &type)
    : d(new PicturePrivate)
{
    d->url = url;
    d->type = type;
}

Picture::Picture(const QByteArray &rawData, const QString &type)
    : d(new PicturePrivate)
{
    d->rawData = rawData;
    d->type = type;
    d->intern = true;
}

Picture::Picture(const Picture &other) = default;
Picture::Picture(Picture &&other) noexcept = default;
Picture &Picture::operator=(const Picture &other) = default;
Picture &Picture::operator=(Picture &&other) noexcept = default;
Picture::~Picture() = default;

bool Picture::isIntern() const
{
    return d && d->intern;
}

bool Picture::isEmpty() const
{
    return !d || (d->intern ? d->rawData.isEmpty() : d->url.isEmpty());
}

QString Picture::url() const
{
    return d ? d->url : QString();
}

QByteArray Picture::rawData() const
{
    return d ? d->rawData : QByteArray();
}

QString Picture::type() const
{
    return d ? d->type : QString();
}

void Picture::setUrl(const QString &url)
{
    if (!d)
        d = new PicturePrivate;
    d->url = url;
    d->rawData.clear();
    d->intern = false;
}

void Picture::setUrl(const QString &url, const QString &type)
{
    // This overload leaves the type as it was, but guarantees a non-null d for the next line.
    setUrl(url);
    d->type = type;
}

void Picture::setRawData(const QByteArray &rawData, const QString &type)
{
    if (!d)
        d = new PicturePrivate;
    d->rawData = rawData;
    d->type = type;
    d->url.clear();
    d->intern = true;
}

void Picture::setType(const QString &type)
{
    if (!d)
        d = new PicturePrivate;
    d->type = type;
}

QImage Picture::data() const
{
    if (!isIntern() || d->rawData.isEmpty())
        return QImage();
    // The format is sniffed from the bytes: the declared type is often wrong in the wild
    // ("JPG", "image/jpg", or a PNG declared as JPEG).
    return QImage::fromData(d->rawData);
}

void Picture::setData(const QImage &image)
{
    QByteArray bytes;
    // A null image leaves bytes empty: the picture then counts as embedded with type PNG, yet
    // isEmpty() is true.
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    setRawData(bytes, QStringLiteral("PNG"));
}

bool Picture::operator==(const Picture &other) const
{
    if (d == other.d)
        return true;
    // Comparing through the getters makes a null block equal to an allocated one whose fields are
    // all at their defaults.
    return isIntern() == other.isIntern() && type() == other.type() && url() == other.url()
        && rawData() == other.rawData();
}

} // namespace VxContacts
