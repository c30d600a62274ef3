// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxpixmapsequence.h"

#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPalette>

#include <cmath>

// Holds the frames of an animation as an implicitly shared value. The themed constructor looks for
// a sheet file with findSheet(), cuts it with cutSheet(), and falls back to drawSpinner() when
// that yields no frames; the sheet constructor only cuts. The data is written in the constructors
// alone and read through const methods, so copies go on sharing it without a detach. frame() wraps
// its index, which lets callers count on without knowing the length.
class VxPixmapSequencePrivate : public QSharedData
{
public:
    QList<QPixmap> frames;
    // Stays invalid, as QSize() is, while there are no frames.
    QSize frameSize;
    bool drawn = false;
};

namespace
{
// Frames and spokes share this number, so each frame moves the lead by one spoke and the last runs
// smoothly into the first.
constexpr int spinnerFrames = 12;

// Returns either the whole sheet in frames or nothing: 22 x 88 cut by 22 x 22 gives 4 frames,
// while 22 x 90 leaves a remainder of 2 and gives none.
QList<QPixmap> cutSheet(const QPixmap &sheet, const QSize &frameSize)
{
    QList<QPixmap> frames;
    // The isEmpty() test has to precede the remainders, which would divide by zero for a zero
    // width or height.
    if (sheet.isNull() || frameSize.isEmpty() || sheet.width() % frameSize.width() != 0
        || sheet.height() % frameSize.height() != 0)
        return frames;
    for (int y = 0; y < sheet.height(); y += frameSize.height()) {
        for (int x = 0; x < sheet.width(); x += frameSize.width())
            frames.append(sheet.copy(QRect(QPoint(x, y), frameSize)));
    }
    return frames;
}

QString findSheet(const QString &iconName, int size)
{
    QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")};
    // An unset theme name is empty and would produce a path without a theme folder.
    themes.removeAll(QString());
    themes.removeDuplicates();
    const QString sizeFolder = QStringLiteral("%1x%1").arg(size);
    // The search path outranks the theme: a "hicolor" sheet in the first path wins over the
    // current theme's sheet in the second.
    for (const QString &base : QIcon::themeSearchPaths()) {
        for (const QString &theme : std::as_const(themes)) {
            const QString path = base + u'/' + theme + u'/' + sizeFolder + QStringLiteral("/animations/") + iconName
                + QStringLiteral(".png");
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

// Twelve spokes around the centre, the leading one darkest, in the text colour of the palette.
QList<QPixmap> drawSpinner(int size)
{
    // Read once, so frames already drawn keep their colour if the palette changes.
    const QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    const qreal centre = size / 2.0;
    const qreal outer = size / 2.0 - 1;
    const qreal inner = outer / 2.0;
    // At size 22 the spokes run from 5 to 10 around the centre and are 2.2 wide; below size 15 the
    // width stays at 1.5.
    const qreal width = qMax(1.5, size / 10.0);
    QList<QPixmap> frames;
    frames.reserve(spinnerFrames);
    for (int frame = 0; frame < spinnerFrames; ++frame) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(centre, centre);
        for (int spoke = 0; spoke < spinnerFrames; ++spoke) {
            // Spoke `frame` leads; those behind it fade out.
            const int age = (frame - spoke + spinnerFrames) % spinnerFrames;
            QColor c = colour;
            // Fades from 1.0 at age 0 to 0.2 at age 11. In frame 0, spoke 11 has age 1 and spoke 1
            // has age 11, so the tail trails anticlockwise.
            c.setAlphaF(1.0 - 0.8 * age / (spinnerFrames - 1));
            painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
            const qreal angle = 2 * M_PI * spoke / spinnerFrames;
            // Spoke 0 points up, as y grows downwards; spoke 3 gives (1, 0), to the right.
            const QPointF direction(std::sin(angle), -std::cos(angle));
            painter.drawLine(direction * inner, direction * outer);
        }
        frames.append(pixmap);
    }
    return frames;
}
} // namespace

VxPixmapSequence::VxPixmapSequence()
    : d(new VxPixmapSequencePrivate)
{
}

VxPixmapSequence::VxPixmapSequence(const QString &iconName, int size)
    : d(new VxPixmapSequencePrivate)
{
    if (size <= 0)
        return;
    d->frameSize = QSize(size, size);
    const QString sheet = findSheet(iconName, size);
    if (!sheet.isEmpty())
        d->frames = cutSheet(QPixmap(sheet), d->frameSize);
    // Also reached when a sheet was found but couldn't be loaded or doesn't divide into frames.
    if (d->frames.isEmpty()) {
        d->frames = drawSpinner(size);
        d->drawn = true;
    }
}

VxPixmapSequence::VxPixmapSequence(const QPixmap &sheet, const QSize &frameSize)
    : d(new VxPixmapSequencePrivate)
{
    d->frames = cutSheet(sheet, frameSize);
    if (!d->frames.isEmpty())
        d->frameSize = frameSize;
}

// Defaulted here because QSharedDataPointer needs the complete private class to copy or delete it.
VxPixmapSequence::VxPixmapSequence(const VxPixmapSequence &other) = default;
VxPixmapSequence &VxPixmapSequence::operator=(const VxPixmapSequence &other) = default;
VxPixmapSequence::~VxPixmapSequence() = default;

bool VxPixmapSequence::isEmpty() const
{
    return d->frames.isEmpty();
}

int VxPixmapSequence::count() const
{
    return d->frames.size();
}

QSize VxPixmapSequence::frameSize() const
{
    return d->frameSize;
}

QPixmap VxPixmapSequence::frame(int index) const
{
    if (d->frames.isEmpty())
        return {};
    const int count = d->frames.size();
    // The remainder of a negative index is negative in C++, hence the second step: with 12 frames,
    // -1 becomes -1 + 12 = 11, and 25 becomes 1.
    return d->frames.at(((index % count) + count) % count);
}

bool VxPixmapSequence::isDrawnSpinner() const
{
    return d->drawn;
}
