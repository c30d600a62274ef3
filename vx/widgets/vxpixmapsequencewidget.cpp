// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxpixmapsequencewidget.h"

#include <QtCore/QBasicTimer>
#include <QtCore/QTimerEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>

// Plays a pixmap sequence in a widget of the frames' size. A timer runs only while the widget is
// visible and has frames; each tick advances the frame index and asks for a repaint, and
// paintEvent() draws that frame centred. restart() decides between running and stopping, so
// changes to the sequence, the interval or the visibility go through it, except that hiding stops
// the timer directly.
class VxPixmapSequenceWidgetPrivate
{
public:
    void restart(VxPixmapSequenceWidget *q)
    {
        if (q->isVisible() && !sequence.isEmpty())
            timer.start(interval, q);
        else
            timer.stop();
    }

    VxPixmapSequence sequence;
    QBasicTimer timer;
    // In milliseconds.
    int interval = 200;
    int frame = 0;
};

VxPixmapSequenceWidget::VxPixmapSequenceWidget(QWidget *parent)
    : QWidget(parent)
    , d_ptr(new VxPixmapSequenceWidgetPrivate)
{
    // A layout then keeps the widget at sizeHint(), which is why setSequence() calls
    // updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

VxPixmapSequenceWidget::VxPixmapSequenceWidget(const VxPixmapSequence &sequence, QWidget *parent)
    : VxPixmapSequenceWidget(parent)
{
    setSequence(sequence);
}

VxPixmapSequenceWidget::~VxPixmapSequenceWidget() = default;

VxPixmapSequence VxPixmapSequenceWidget::sequence() const
{
    Q_D(const VxPixmapSequenceWidget);
    return d->sequence;
}

void VxPixmapSequenceWidget::setSequence(const VxPixmapSequence &sequence)
{
    Q_D(VxPixmapSequenceWidget);
    d->sequence = sequence;
    d->frame = 0;
    updateGeometry();
    update();
    // Stops the timer if the new sequence is empty, and starts it if a visible widget just got its
    // first frames.
    d->restart(this);
}

int VxPixmapSequenceWidget::interval() const
{
    Q_D(const VxPixmapSequenceWidget);
    return d->interval;
}

void VxPixmapSequenceWidget::setInterval(int milliseconds)
{
    Q_D(VxPixmapSequenceWidget);
    // Zero or a negative value becomes 1.
    d->interval = qMax(1, milliseconds);
    // A stopped timer stays stopped; the next restart() picks up the new interval.
    if (d->timer.isActive())
        d->restart(this);
}

int VxPixmapSequenceWidget::currentFrame() const
{
    Q_D(const VxPixmapSequenceWidget);
    return d->frame;
}

bool VxPixmapSequenceWidget::isAnimating() const
{
    Q_D(const VxPixmapSequenceWidget);
    return d->timer.isActive();
}

QSize VxPixmapSequenceWidget::sizeHint() const
{
    Q_D(const VxPixmapSequenceWidget);
    // An empty sequence has an invalid size, which a layout would read as no preference; 0 x 0
    // asks for no room.
    return d->sequence.frameSize().isValid() ? d->sequence.frameSize() : QSize(0, 0);
}

void VxPixmapSequenceWidget::paintEvent(QPaintEvent *)
{
    Q_D(VxPixmapSequenceWidget);
    const QPixmap frame = d->sequence.frame(d->frame);
    if (frame.isNull())
        return;
    QPainter painter(this);
    const QSize size = frame.deviceIndependentSize().toSize();
    painter.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size, rect()).topLeft(), frame);
}

void VxPixmapSequenceWidget::showEvent(QShowEvent *event)
{
    Q_D(VxPixmapSequenceWidget);
    // Qt marks the widget visible before it sends this event, so restart() sees it as visible.
    d->restart(this);
    QWidget::showEvent(event);
}

void VxPixmapSequenceWidget::hideEvent(QHideEvent *event)
{
    Q_D(VxPixmapSequenceWidget);
    // Not restart(): a minimised window's widgets still count as visible, and the timer would go
    // on. The frame index is kept, so the animation resumes where it stopped.
    d->timer.stop();
    QWidget::hideEvent(event);
}

void VxPixmapSequenceWidget::timerEvent(QTimerEvent *event)
{
    Q_D(VxPixmapSequenceWidget);
    if (event->timerId() != d->timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // With 12 frames, 11 is followed by 0; qMax() avoids a remainder by zero for an empty
    // sequence.
    d->frame = (d->frame + 1) % qMax(1, d->sequence.count());
    update();
}
