// SPDX-License-Identifier: LGPL-2.1-or-later
#include "picture.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

namespace VxContacts
{
Picture::Picture(const QString &url, const QString &type)
    : m_url(url)
    , m_type(type)
{
}

Picture::Picture(const QByteArray &rawData, const QString &type)
    : m_rawData(rawData)
    , m_type(type)
    , m_intern(true)
{
}

void Picture::setUrl(const QString &url)
{
    m_url = url;
    m_rawData.clear();
    m_intern = false;
}

void Picture::setUrl(const QString &url, const QString &type)
{
    setUrl(url);
    m_type = type;
}

void Picture::setRawData(const QByteArray &rawData, const QString &type)
{
    m_rawData = rawData;
    m_type = type;
    m_url.clear();
    m_intern = true;
}

void Picture::setType(const QString &type)
{
    m_type = type;
}

QImage Picture::data() const
{
    if (!m_intern || m_rawData.isEmpty())
        return QImage();
    // The format is sniffed from the bytes: the declared type is often wrong in the wild
    // ("JPG", "image/jpg", or a PNG declared as JPEG).
    return QImage::fromData(m_rawData);
}

void Picture::setData(const QImage &image)
{
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    setRawData(bytes, QStringLiteral("PNG"));
}

bool Picture::operator==(const Picture &other) const
{
    return m_intern == other.m_intern && m_type == other.m_type && m_url == other.m_url
        && m_rawData == other.m_rawData;
}

} // namespace VxContacts
