// SPDX-License-Identifier: LGPL-2.1-or-later
// Both people apps' --screenshot, as a person and the benchmarks use it: the app started
// on a folder of cards writes its first full window to the file and quits by itself.

#include <testfiles.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>

// Runs each app as a separate process on a temporary data folder and judges it only from outside,
// by its exit, its error output and the image it leaves. Qt Test calls the test function once for
// each row of the _data function, which combines program, number of cards and whether the target
// can be written. Every row makes its own folder, so no run sees another's cards or picture.
class AppScreenshotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Values must be streamed in the order and with the types of the columns; QFETCH then finds
    // them by column name.
    void writesTheWindowAndQuits_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QSize>("windowSize");
        const struct {
            const char *name;
            QString program;
            QSize size;
        } apps[] = {{"desktop app", QStringLiteral(PEOPLEAPP), QSize(440, 600)},
                    {"QML app", QStringLiteral(PEOPLEQML), QSize(960, 640)}};
        for (const auto &app : apps) {
            QTest::addRow("%s, a book", app.name) << app.program << 3 << true << app.size;
            // Nothing to show still ends the run: the load is reported all the same.
            QTest::addRow("%s, an empty book", app.name) << app.program << 0 << true << app.size;
            QTest::addRow("%s, a file that can't be written", app.name) << app.program << 3 << false << app.size;
        }
    }
    void writesTheWindowAndQuits()
    {
        QFETCH(QString, program);
        QFETCH(int, cards);
        QFETCH(bool, writable);
        QFETCH(QSize, windowSize);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("amicorvcard"))));
        // With 3 cards this writes 0.vcf to 2.vcf, the last for "Person 2"; with 0 the folder
        // exists but stays empty.
        for (int i = 0; i < cards; ++i) {
            const QByteArray name = "Person " + QByteArray::number(i);
            QVERIFY(writeFile(data.filePath(QStringLiteral("amicorvcard/%1.vcf").arg(i)),
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nN:" + name + ";;;;\r\nEMAIL:p" + QByteArray::number(i)
                                  + "@example.org\r\nEND:VCARD\r\n"));
        }
        // The missing parent folder makes the write fail whatever rights the user running the test
        // has.
        const QString file = data.filePath(writable ? QStringLiteral("window.png") : QStringLiteral("no-such-folder/window.png"));

        QProcess app;
        // --data-dir takes the parent of "amicorvcard", not the card folder itself.
        app.start(program, {QStringLiteral("--data-dir"), data.path(), QStringLiteral("--screenshot"), file});
        // Also false if the program could not be started, not just after the 60 seconds.
        QVERIFY2(app.waitForFinished(60000), "the app did not quit by itself");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        const QByteArray errors = app.readAllStandardError();
        QCOMPARE(app.exitCode(), writable ? 0 : 1);
        if (!writable) {
            const QByteArray message = "cannot write \"" + QFile::encodeName(file) + '"';
            QVERIFY2(errors.contains(message), errors.constData());
            return;
        }
        const QImage picture(file);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.deviceIndependentSize().toSize(), windowSize);
    }
};

// No GUI application is needed here: the windows belong to the child processes, and QImage loads
// without one.
QTEST_GUILESS_MAIN(AppScreenshotTest)
#include "tst_appscreenshot.moc"
