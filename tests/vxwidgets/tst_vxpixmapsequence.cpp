// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vxpixmapsequence.h>
#include <vxpixmapsequencewidget.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>

namespace
{
// A sheet of columns × rows square frames, frame n filled with grey level 10 × n.
QPixmap sheet(int frameSize, int columns, int rows)
{
    QImage image(frameSize * columns, frameSize * rows, QImage::Format_RGB32);
    QPainter painter(&image);
    // Frames run row by row: in a sheet of three by two with 22-pixel frames, frame 4 falls into
    // column 1, row 1, at (22, 22), with grey 40. Grey levels end at 255, so a sheet can hold 26
    // frames at most.
    for (int n = 0; n < columns * rows; ++n)
        painter.fillRect((n % columns) * frameSize, (n / columns) * frameSize, frameSize, frameSize, QColor(10 * n, 10 * n, 10 * n));
    // The painter has to let go of the image before it is converted.
    painter.end();
    return QPixmap::fromImage(image);
}

int greyOf(const QPixmap &frame)
{
    // All three channels are equal in a grey, so red stands for the level.
    return qRed(frame.toImage().pixel(frame.width() / 2, frame.height() / 2));
}
} // namespace

class PixmapSequenceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_themes.isValid());
        // QIcon's theme settings hold for the whole process; cleanup() puts these values back
        // after each test, so a test's own theme doesn't leak into the next.
        m_defaultSearchPaths = QIcon::themeSearchPaths();
        m_defaultTheme = QIcon::themeName();
    }
    void cleanup()
    {
        QIcon::setThemeSearchPaths(m_defaultSearchPaths);
        QIcon::setThemeName(m_defaultTheme);
    }

    void cutsSheetsRowByRow_data()
    {
        QTest::addColumn<QPixmap>("sheet");
        QTest::addColumn<QSize>("frameSize");
        QTest::addColumn<int>("frames");
        QTest::newRow("one row") << sheet(22, 4, 1) << QSize(22, 22) << 4;
        QTest::newRow("a grid of three by two") << sheet(22, 3, 2) << QSize(22, 22) << 6;
        // The sheet is 66 × 44 pixels: 20 leaves 6 over across and 4 down, and a sheet that can't
        // be cut evenly gives no frames at all.
        QTest::newRow("frames that don't divide the sheet") << sheet(22, 3, 2) << QSize(20, 20) << 0;
        QTest::newRow("an empty frame size") << sheet(22, 3, 2) << QSize() << 0;
        QTest::newRow("no sheet") << QPixmap() << QSize(22, 22) << 0;
    }
    void cutsSheetsRowByRow()
    {
        QFETCH(QPixmap, sheet);
        QFETCH(QSize, frameSize);
        QFETCH(int, frames);
        const VxPixmapSequence sequence(sheet, frameSize);
        QCOMPARE(sequence.count(), frames);
        QCOMPARE(sequence.isEmpty(), frames == 0);
        QVERIFY(!sequence.isDrawnSpinner());
        if (frames == 0) {
            // An empty sequence has no count to wrap round, so frame() must answer with a null
            // pixmap.
            QVERIFY(sequence.frame(0).isNull());
            return;
        }
        QCOMPARE(sequence.frameSize(), frameSize);
        for (int n = 0; n < frames; ++n) {
            QCOMPARE(sequence.frame(n).size(), frameSize);
            QCOMPARE(greyOf(sequence.frame(n)), 10 * n);
        }
        // Counted round.
        QCOMPARE(greyOf(sequence.frame(frames + 1)), 10);
        // With four frames, index 5 comes round to frame 1 and index -1 to frame 3, grey 30.
        QCOMPARE(greyOf(sequence.frame(-1)), 10 * (frames - 1));
    }

    void themedAnimationOrDrawnSpinner()
    {
        const QString folder = m_themes.filePath(QStringLiteral("busytheme/22x22/animations"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(sheet(22, 8, 1).save(folder + QStringLiteral("/process-working.png")));
        QFile index(m_themes.filePath(QStringLiteral("busytheme/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=busytheme\nDirectories=22x22/animations\n\n[22x22/animations]\nSize=22\n");
        index.close();
        // Switched on once the folder, the sheet and the index are on disk, for the icon loader to
        // find them.
        QIcon::setThemeSearchPaths({m_themes.path()});
        QIcon::setThemeName(QStringLiteral("busytheme"));

        const VxPixmapSequence themed(QStringLiteral("process-working"), 22);
        QVERIFY(!themed.isDrawnSpinner());
        QCOMPARE(themed.count(), 8);
        // Grey 30 shows that frame 3 was cut from the saved sheet.
        QCOMPARE(greyOf(themed.frame(3)), 30);

        // No sheet in that size, or no such animation: a spinner of the size asked for.
        for (const auto &[name, size] : {std::pair{QStringLiteral("process-working"), 32}, std::pair{QStringLiteral("no-such-animation"), 22}}) {
            // The theme has the animation at 22 pixels alone, so asking for 32 gives a drawn
            // spinner rather than a scaled sheet.
            const VxPixmapSequence drawn(name, size);
            QVERIFY(drawn.isDrawnSpinner());
            QVERIFY(drawn.count() > 1);
            QCOMPARE(drawn.frameSize(), QSize(size, size));
            QCOMPARE(drawn.frame(0).size(), QSize(size, size));
            QVERIFY(drawn.frame(0).toImage() != drawn.frame(1).toImage());
        }
        QVERIFY(VxPixmapSequence(QStringLiteral("process-working"), 0).isEmpty());
    }

    void widgetAnimatesOnlyWhileVisible()
    {
        VxPixmapSequenceWidget widget(VxPixmapSequence(QStringLiteral("process-working"), 22));
        widget.setInterval(10);
        QCOMPARE(widget.interval(), 10);
        QCOMPARE(widget.sizeHint(), QSize(22, 22));
        QVERIFY(!widget.isAnimating());
        // Five intervals pass, yet a widget that was never shown stays on frame 0.
        QTest::qWait(50);
        QCOMPARE(widget.currentFrame(), 0);

        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(widget.isAnimating());
        // Polls, because the animation starts at frame 0 and may come round to it again.
        QTRY_VERIFY(widget.currentFrame() != 0);

        widget.hide();
        QVERIFY(!widget.isAnimating());
        const int frame = widget.currentFrame();
        QTest::qWait(50);
        QCOMPARE(widget.currentFrame(), frame);

        // Nothing to play: no timer, even while shown.
        widget.setSequence(VxPixmapSequence());
        widget.show();
        QVERIFY(!widget.isAnimating());
        // Back to 0, wherever hiding had stopped the old sequence.
        QCOMPARE(widget.currentFrame(), 0);
        widget.setInterval(0);
        // Zero is raised to the smallest interval, one millisecond.
        QCOMPARE(widget.interval(), 1);
    }

private:
    QTemporaryDir m_themes;
    QStringList m_defaultSearchPaths;
    QString m_defaultTheme;
};

QTEST_MAIN(PixmapSequenceTest)
#include "tst_vxpixmapsequence.moc"
