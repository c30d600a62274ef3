// SPDX-License-Identifier: LGPL-2.1-or-later
// The picture of a person: photos never enlarged, the placeholder's initials and colour.
#include <personavatar.h>

#include <QtTest/QTest>

using namespace Amicor;

class PersonAvatarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picture_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("no photo: the tile fills the size") << QSize() << QSize(96, 96) << true;
        QTest::newRow("a few pixels are no face") << QSize(8, 8) << QSize(96, 96) << true;
        QTest::newRow("larger: scaled down, aspect kept") << QSize(300, 150) << QSize(96, 48) << false;
        QTest::newRow("smaller: never enlarged") << QSize(50, 40) << QSize(50, 40) << false;
    }
    void picture()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, shown);
        QFETCH(bool, placeholder);
        QImage image;
        if (photo.isValid()) {
            image = QImage(photo, QImage::Format_RGB32);
            image.fill(Qt::red);
        }
        const QPixmap pixmap = PersonAvatar::picture(image, QStringLiteral("Ana Müller"), QSize(96, 96), 2.0);
        QCOMPARE(pixmap.deviceIndependentSize().toSize(), shown);
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        // The tile's middle is white text or the name's colour, never the photo's red.
        const QColor middle = pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 4);
        QCOMPARE(middle == QColor(Qt::red), !placeholder);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("first and last word") << QStringLiteral("Ana María Müller") << QStringLiteral("AM");
        QTest::newRow("one word") << QStringLiteral("zoë") << QStringLiteral("Z");
        QTest::newRow("blanks around") << QStringLiteral("  łukasz  rossi ") << QStringLiteral("ŁR");
        QTest::newRow("no name") << QString() << QStringLiteral("?");
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(PersonAvatar::initialsOf(name), initials);
    }

    void colourFollowsTheName()
    {
        // The same in every process and in every case; the QML module computes it alike.
        QCOMPARE(PersonAvatar::colorOf(QStringLiteral("Ana Müller")), PersonAvatar::colorOf(QStringLiteral("ANA MÜLLER")));
        QVERIFY(PersonAvatar::colorOf(QStringLiteral("Ana Müller")) != PersonAvatar::colorOf(QStringLiteral("Lars Nilsson")));
        // FNV-1a of "a": 0xe40c292c, hue 0xe40c292c % 360 = 340.
        QCOMPARE(PersonAvatar::colorOf(QStringLiteral("A")).hsvHue(), 340);
    }
};

QTEST_MAIN(PersonAvatarTest)
#include "tst_personavatar.moc"
