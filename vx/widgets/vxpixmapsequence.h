// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxwidgets_export.h"

#include <QtCore/QSharedDataPointer>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QPixmap>

class VxPixmapSequencePrivate;

/*!
    The frames of a busy animation, all of one size.

    Made from a themed animation name (such as "process-working"), the frames are cut
    from the theme's animation sheet "<size>x<size>/animations/<name>.png" (square
    frames laid out row by row); where the current, fallback and "hicolor" themes have
    no such sheet, as on a headless machine, the sequence is a drawn spinner of the same
    size, so that it is never empty for a positive size.

    The value is small and implicitly shared. Make and read it on the GUI thread: its
    frames are pixmaps.
*/
class VXWIDGETS_EXPORT VxPixmapSequence
{
public:
    //! An empty sequence: no frames, an invalid frame size.
    VxPixmapSequence();
    //! The themed animation \a iconName in frames of \a size × \a size pixels, or a drawn spinner; empty if \a size is not positive.
    VxPixmapSequence(const QString &iconName, int size);
    //! Frames of \a frameSize cut from \a sheet, row by row; empty if the sheet doesn't divide into them.
    VxPixmapSequence(const QPixmap &sheet, const QSize &frameSize);
    //! A copy sharing the frames of \a other.
    VxPixmapSequence(const VxPixmapSequence &other);
    //! Shares the frames of \a other from now on.
    VxPixmapSequence &operator=(const VxPixmapSequence &other);
    ~VxPixmapSequence();

    //! True when the sequence has no frames.
    bool isEmpty() const;
    //! The number of frames; 0 when empty.
    int count() const;
    //! The size of every frame; invalid for an empty sequence.
    QSize frameSize() const;
    //! Frame \a index, counted modulo count(); null for an empty sequence.
    QPixmap frame(int index) const;
    //! True when the frames are drawn here rather than taken from the icon theme.
    bool isDrawnSpinner() const;

private:
    QSharedDataPointer<VxPixmapSequencePrivate> d;
};
