// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxpixmapsequence.h"
#include "vxwidgets_export.h"

#include <QtCore/QScopedPointer>
#include <QtWidgets/QWidget>

class VxPixmapSequenceWidgetPrivate;

/*!
    A busy indicator: plays a VxPixmapSequence, one frame every interval() milliseconds,
    centred in the widget. It animates only while it is visible; hidden, it runs no
    timer and paints nothing. An empty sequence shows nothing. GUI thread only.

    \code
    auto *busy = new VxPixmapSequenceWidget(VxPixmapSequence(QStringLiteral("process-working"), 22), this);
    busy->setInterval(100);
    busy->hide();   // show() it while the work runs
    \endcode
*/
class VXWIDGETS_EXPORT VxPixmapSequenceWidget : public QWidget
{
    Q_OBJECT
    //! Milliseconds between two frames (see interval()).
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    //! The frame shown (see currentFrame()).
    Q_PROPERTY(int currentFrame READ currentFrame)
public:
    //! An indicator with an empty sequence: it shows nothing until setSequence().
    explicit VxPixmapSequenceWidget(QWidget *parent = nullptr);
    //! An indicator that plays \a sequence while it is visible.
    explicit VxPixmapSequenceWidget(const VxPixmapSequence &sequence, QWidget *parent = nullptr);
    ~VxPixmapSequenceWidget() override;

    //! The sequence played; empty if none was set.
    VxPixmapSequence sequence() const;
    //! Plays \a sequence from its first frame.
    void setSequence(const VxPixmapSequence &sequence);
    //! Milliseconds between two frames (default 200); values below 1 count as 1.
    int interval() const;
    //! Sets the time between two frames; a running animation goes on at the new pace.
    void setInterval(int milliseconds);
    //! The index of the frame shown, from 0; 0 for an empty sequence.
    int currentFrame() const;
    //! True while the frame timer runs: the widget is visible and has frames.
    bool isAnimating() const;

    //! The frame size; 0 × 0 for an empty sequence.
    QSize sizeHint() const override;

protected:
    //! Paints the current frame, centred.
    void paintEvent(QPaintEvent *event) override;
    //! Starts the animation when there are frames.
    void showEvent(QShowEvent *event) override;
    //! Stops the animation; it goes on from the same frame when shown again.
    void hideEvent(QHideEvent *event) override;
    //! Moves on to the next frame, after the last to the first.
    void timerEvent(QTimerEvent *event) override;

private:
    Q_DECLARE_PRIVATE(VxPixmapSequenceWidget)
    Q_DISABLE_COPY(VxPixmapSequenceWidget)
    QScopedPointer<VxPixmapSequenceWidgetPrivate> d_ptr;
};
