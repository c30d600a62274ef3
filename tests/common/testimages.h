// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Pictures for the tests' cards and photos.

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QColor>
#include <QtGui/QImage>

//! \a image as the bytes of a PNG file.
inline QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

//! A \a width x \a height picture of the one colour \a fill, as PNG bytes.
inline QByteArray plainPng(int width, int height, const QColor &fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return pngBytes(image);
}
