// SPDX-License-Identifier: LGPL-2.1-or-later
#include "avatarimageprovider.h"

#include "amicordeclarative_debug_p.h"

#include <abstractcontact.h>
#include <persondata.h>

#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <limits>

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

// A requested size comes from QML (sourceSize), which anyone may set to anything: a
// picture is never made larger than maxUpscale times its own size, nor than maxSide
// (a larger picture is at most kept at its own size).
constexpr int maxUpscale = 4;
constexpr int maxSide = 1024;

QSize targetSize(const QSize &avatar, const QSize &requestedSize)
{
    constexpr int unbounded = std::numeric_limits<int>::max();
    QSize target = avatar;
    if (requestedSize.width() > 0 && requestedSize.height() > 0)
        target = requestedSize;
    else if (requestedSize.width() > 0)
        target = avatar.scaled(requestedSize.width(), unbounded, Qt::KeepAspectRatio);
    else if (requestedSize.height() > 0)
        target = avatar.scaled(unbounded, requestedSize.height(), Qt::KeepAspectRatio);
    // An image element without sourceSize asks with an empty size: it gets the picture as it is.
    const auto limit = [](int side) { return qMax(side, qMin(side * maxUpscale, maxSide)); };
    const QSize bound(limit(avatar.width()), limit(avatar.height()));
    if (target.width() > bound.width() || target.height() > bound.height())
        target = target.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return target;
}

// Ids come from QML as well: a log line names at most the start of one.
QString forLog(const QString &text)
{
    constexpr int maxLogged = 120;
    if (text.size() <= maxLogged)
        return text;
    return text.left(maxLogged) + QStringLiteral("... (%1 characters)").arg(text.size());
}
} // namespace

AvatarImageProvider::AvatarImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Pixmap)
{
}

QPixmap AvatarImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QByteArray encoded = QStringView(id).left(id.indexOf(QLatin1Char('#'))).toUtf8();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        qCDebug(lcPeopleDeclarative) << "AvatarImageProvider:" << forLog(id) << "could not be decoded as a person uri";
        return {};
    }

    // Invalid sequences would turn into replacement characters and name some other URI.
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString uri = toUtf16(decoded.decoded);
    if (toUtf16.hasError() || uri.isEmpty()) {
        qCDebug(lcPeopleDeclarative) << "AvatarImageProvider:" << "passed person uri" << forLog(uri) << "was not valid utf8";
        return {};
    }

    const Amicor::PersonData person(uri);
    if (!person.isValid()) {
        qCDebug(lcPeopleDeclarative) << "AvatarImageProvider:" << "No contact found with person uri" << forLog(uri);
        return {};
    }

    const QPixmap avatar = pictureToPixmap(person.contactCustomProperty(Amicor::AbstractContact::PictureProperty));
    if (avatar.isNull())
        return {};
    const QSize target = targetSize(avatar.size(), requestedSize);
    QPixmap scaled = target == avatar.size() ? avatar : avatar.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (size)
        *size = scaled.size();
    return scaled;
}
