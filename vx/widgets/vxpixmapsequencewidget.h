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
    timer and paints nothing.

    \code
    auto *busy = new VxPixmapSequenceWidget(VxPixmapSequence(QStringLiteral("process-working"), 22), this);
    busy->setInterval(100);
    busy->hide();   // show() it while the work runs
    \endcode
*/
class VXWIDGETS_EXPORT VxPixmapSequenceWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(int currentFrame READ currentFrame)
public:
    explicit VxPixmapSequenceWidget(QWidget *parent = nullptr);
    explicit VxPixmapSequenceWidget(const VxPixmapSequence &sequence, QWidget *parent = nullptr);
    ~VxPixmapSequenceWidget() override;

    VxPixmapSequence sequence() const;
    //! Plays \a sequence from its first frame.
    void setSequence(const VxPixmapSequence &sequence);
    //! Milliseconds between two frames (default 200); values below 1 count as 1.
    int interval() const;
    void setInterval(int milliseconds);
    int currentFrame() const;
    //! True while the frame timer runs: the widget is visible and has frames.
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    Q_DECLARE_PRIVATE(VxPixmapSequenceWidget)
    Q_DISABLE_COPY(VxPixmapSequenceWidget)
    QScopedPointer<VxPixmapSequenceWidgetPrivate> d_ptr;
};
