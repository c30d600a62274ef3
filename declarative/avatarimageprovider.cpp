// SPDX-License-Identifier: LGPL-2.1-or-later
#include "avatarimageprovider.h"

#include "amicordeclarative_debug_p.h"

#include <abstractcontact.h>
#include <persondata.h>

#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>
#include <QtGui/QImage>

namespace
{
// Turns an image id into a pixmap in steps that each may end in a null one: the part before "#" is
// decoded from Base64 to UTF-8 to a URI, a person object is built for that URI, its picture
// property becomes a pixmap, and that is scaled to the requested size. Nothing is kept between
// requests, as the person object lives on the stack of the call.
QPixmap pictureToPixmap(const QVariant &picture)
{
    if (picture.metaType() == QMetaType::fromType<QPixmap>())
        return picture.value<QPixmap>();
    if (picture.canConvert<QImage>())
        return QPixmap::fromImage(picture.value<QImage>());
    // A URL that is not a local file gives an empty path and so a null pixmap.
    if (picture.canConvert<QUrl>())
        return QPixmap(picture.toUrl().toLocalFile());
    return {};
}

QPixmap scaledAvatar(const QPixmap &avatar, const QSize &requestedSize)
{
    // A side of zero or less counts as not given. A 100x50 picture becomes 48x48 for a request of
    // 48x48, but 48x24 when just the width of 48 is given.
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        return avatar.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (requestedSize.width() > 0)
        return avatar.scaledToWidth(requestedSize.width(), Qt::FastTransformation);
    if (requestedSize.height() > 0)
        return avatar.scaledToHeight(requestedSize.height(), Qt::FastTransformation);
    // An image element without sourceSize asks with an empty size: it gets the picture as it is.
    return avatar;
}
} // namespace

AvatarImageProvider::AvatarImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Pixmap)
{
}

QPixmap AvatarImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Without a "#", indexOf() gives -1 and left(-1) keeps the whole id.
    const QByteArray encoded = QStringView(id).left(id.indexOf(QLatin1Char('#'))).toUtf8();
    // The abort flag matters: by default the decoder skips illegal characters, and a damaged id
    // could then name another URI.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        qCDebug(lcPeopleDeclarative) << "AvatarImageProvider:" << id << "could not be decoded as a person uri";
        return {};
    }

    // Invalid sequences would turn into replacement characters and name some other URI.
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString uri = toUtf16(decoded.decoded);
    // The decoder does its work while the QString above is built, so hasError() means something
    // only after that line.
    if (toUtf16.hasError() || uri.isEmpty()) {
        qCDebug(lcPeopleDeclarative) << "AvatarImageProvider:" << "passed person uri" << uri << "was not valid utf8";
        return {};
    }

    const Amicor::PersonData person(uri);
    if (!person.isValid()) {
        qCDebug(lcPeopleDeclarative) << "AvatarImageProvider:" << "No contact found with person uri" << uri;
        return {};
    }

    const QPixmap avatar = pictureToPixmap(person.contactCustomProperty(Amicor::AbstractContact::PictureProperty));
    if (avatar.isNull())
        return {};
    QPixmap scaled = scaledAvatar(avatar, requestedSize);
    // Written on success alone: the early returns leave the caller's value as it was.
    if (size)
        *size = scaled.size();
    return scaled;
}
