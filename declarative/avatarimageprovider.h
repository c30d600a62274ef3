// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <QtQuick/QQuickImageProvider>

/*!
    The QML image provider "amicor-avatar": answers "image://amicor-avatar/" URLs with
    the picture of a person. The image id is
    the person or contact URI in Base64, "#" and any text: the URLs handed out end in a
    fresh random number, so that an image element asks again instead of reusing a cached
    pixmap. A person without a usable picture gets a null pixmap, not a placeholder.

    \code{.qml}
    Image {
        source: model.photoImageProviderUri   // a PersonsModel row, or PersonData.photoImageProviderUri
        sourceSize: Qt.size(48, 48)
    }
    \endcode

    The QML module installs one provider in every engine that imports it. The engine
    calls it on its GUI thread; each request reads the person anew, there is no cache.

    \ingroup qmltypes
*/
class AvatarImageProvider : public QQuickImageProvider
{
public:
    //! A pixmap provider; the engine owns it once installed.
    AvatarImageProvider();

    /*!
        The picture of the person named by \a id, scaled to \a requestedSize exactly
        (aspect ratio not kept). With one side of \a requestedSize given, the picture is
        scaled to that side keeping its aspect ratio; with none, it comes at its own size.
        The result is never larger than four times the picture, nor than 1024 pixels a
        side (a larger picture at most keeps its own size): a request beyond that gets the
        largest size within it, of the requested proportions.
        \a size, when given, receives the size of the result. A null pixmap when \a id
        does not decode to a URI or names nobody (each with a debug message, naming at most
        the start of a long id), and when the
        person's "picture" is neither an image nor a readable local file.
    */
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    //! The id under which the QML plug-in installs the provider in every engine.
    static QString providerId() { return QStringLiteral("amicor-avatar"); }
};
