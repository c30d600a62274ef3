// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtQuick/QQuickImageProvider>

/*!
    Answers "image://amicor-avatar/" URLs with the picture of a person. The image id is
    the person or contact URI in Base64, "#" and any text: the URLs handed out end in a
    fresh random number, so that an image element asks again instead of reusing a cached
    pixmap. A person without a usable picture gets a null pixmap, not a placeholder.
*/
class AvatarImageProvider : public QQuickImageProvider
{
public:
    AvatarImageProvider();

    /*!
        The picture of the person named by \a id, scaled to \a requestedSize exactly
        (aspect ratio not kept). With one side of \a requestedSize given, the picture is
        scaled to that side keeping its aspect ratio; with none, it comes at its own size.
    */
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    //! The id under which the QML plug-in installs the provider in every engine.
    static QString providerId() { return QStringLiteral("amicor-avatar"); }

    //! A new avatar URL for the person or contact \a personUri.
    static QString avatarUrl(const QString &personUri);
};
