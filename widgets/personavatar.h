// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorwidgets_export.h"

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

namespace Amicor
{
/*!
    The picture that stands for a person wherever the widgets show one: the person's photo,
    scaled smoothly into the size asked for and never enlarged past its own size, or, for a
    person without a photo (or with one too small to show a face), the placeholder: the
    initials of the name in white on a tile of the name's colour.

    The colour rule, which the QML module follows too, so that a person looks the same in
    every app: the FNV-1a hash (32 bits) of the case-folded name's UTF-16 code units picks
    the hue, hash % 360; saturation 0.45 and value 0.70 (HSV). The initials are the first
    letters of the first and the last word, upper-cased ("Ana Müller" → "AM", "Zoë" → "Z",
    no name → "?"). GUI thread only, like QPixmap.
*/
class AMICORWIDGETS_EXPORT PersonAvatar
{
public:
    //! Photos smaller than this (on their longer side) give the placeholder: a few pixels are no face.
    static constexpr int smallestPhoto = 24;

    /*!
        The picture for a person named \a name with \a photo (null for none), within \a size
        device-independent pixels for a screen of \a devicePixelRatio.
    */
    static QPixmap picture(const QImage &photo, const QString &name, const QSize &size, qreal devicePixelRatio = 1.0);
    //! The photo a contact's "picture" property holds (a QImage, a QPixmap or a local file's URL); null for none.
    static QImage photoOf(const QVariant &picture);
    //! The placeholder for \a name: initials on a rounded tile filling \a size.
    static QPixmap placeholder(const QString &name, const QSize &size, qreal devicePixelRatio = 1.0);
    //! The tile colour of \a name (see above).
    static QColor colorOf(const QString &name);
    //! The initials of \a name (see above).
    static QString initialsOf(const QString &name);
};
} // namespace Amicor
