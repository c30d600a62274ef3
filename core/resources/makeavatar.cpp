// SPDX-License-Identifier: LGPL-2.1-or-later
// Draws the dummy avatar that persons without a picture show: a white head-and-shoulders
// silhouette on light grey, 300 by 300 pixels, stored as an 8-bit palette PNG.
//
//   makeavatar <output.png>
//
// The PNG it writes (pixmaps/dummy_avatar.png) is kept in the repository; run this only to
// change the picture. The optional CMake target amicor_makeavatar builds it.

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: makeavatar <output.png>\n";
        return 2;
    }

    constexpr int size = 300;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(0xdc, 0xdc, 0xdc));

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);

    // Head.
    painter.drawEllipse(QPointF(150, 112), 56, 60);

    // Shoulders: a dome that leaves a strip of background below the chin and runs off the
    // bottom edge, like a bust cut by the frame.
    QPainterPath shoulders;
    shoulders.moveTo(30, size + 1);
    shoulders.cubicTo(30, 236, 78, 194, 150, 194);
    shoulders.cubicTo(222, 194, 270, 236, 270, size + 1);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
    painter.end();

    // The few shades of grey along the antialiased edges fit in a palette exactly.
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (!indexed.save(args.at(1), "PNG")) {
        QTextStream(stderr) << "makeavatar: could not write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
