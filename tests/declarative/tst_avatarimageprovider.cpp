// SPDX-License-Identifier: LGPL-2.1-or-later
// The avatar provider that the QML plug-in installs, asked directly as the engine asks
// it, over a data source of the test's own whose pictures take every form.

#include "qmltestsupport.h"

#include <personmanager.h>
#include <personpluginmanager.h>

#include <fakedatasource.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickImageProvider>
#include <QtTest/QTest>

using namespace Amicor;

namespace
{
// Builds an id the way these tests hand it to the provider: the Base64 of the uri's bytes, then a
// suffix. Base64 never uses '#', so the first '#' marks where the uri ends. The uri is taken as
// bytes, not as a QString, so that a row can pass bytes that are no valid UTF-8.
QString avatarId(const QByteArray &uri, const QString &suffix = QStringLiteral("#12345"))
{
    return QString::fromLatin1(uri.toBase64()) + suffix;
}
} // namespace

// One engine and one provider serve all rows. initTestCase() fills the fake source and gets the
// provider by importing the module; picture() and noPicture() then call requestPixmap()
// themselves, with no Image item between. Rows that must give a picture belong in picture_data(),
// rows that must give a null pixmap in noPicture_data().
class AvatarImageProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        const QString pictureFile = m_dir.filePath(QStringLiteral("picture.png"));
        // Upright, where the picture of fake:/image lies flat, so the two rows that give a single
        // side start from different proportions.
        QVERIFY(QmlTest::picture(QSize(30, 60), Qt::darkGreen).save(pictureFile));

        auto *source = new FakeDataSource(QStringLiteral("fake"));
        const auto withPicture = [](const QVariant &picture) {
            return fakeContact({{AbstractContact::NameProperty, QStringLiteral("someone")}, {AbstractContact::PictureProperty, picture}});
        };
        // The first three contacts carry a picture in a usable form, the other five must yield
        // none. The path-text contact names a file that does exist, so it fails for being text
        // instead of a URL, not for a missing file.
        source->initialContacts = {
            {QStringLiteral("fake:/image"), withPicture(QmlTest::picture(QSize(40, 20), Qt::darkRed))},
            {QStringLiteral("fake:/pixmap"), withPicture(QPixmap::fromImage(QmlTest::picture(QSize(24, 12), Qt::darkBlue)))},
            {QStringLiteral("fake:/file"), withPicture(QUrl::fromLocalFile(pictureFile))},
            {QStringLiteral("fake:/missing-file"), withPicture(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("none.png"))))},
            {QStringLiteral("fake:/remote"), withPicture(QUrl(QStringLiteral("https://example.org/picture.png")))},
            {QStringLiteral("fake:/path-text"), withPicture(pictureFile)},
            {QStringLiteral("fake:/number"), withPicture(42)},
            {QStringLiteral("fake:/none"), fakeContact({{AbstractContact::NameProperty, QStringLiteral("no picture")}})},
        };
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), source}});

        // The plug-in installs the provider when a document imports the module.
        const std::unique_ptr<QObject> object(QmlTest::create(m_engine, "import org.vantor.people 1.0\nPersonData {}"));
        QVERIFY(object);
        // The engine keeps ownership of the provider. The type is checked before the cast because
        // static_cast verifies nothing at run time, and Pixmap is the type for which
        // requestPixmap() is the call to make.
        QQmlImageProviderBase *base = m_engine.imageProvider(QStringLiteral("amicor-avatar"));
        QVERIFY(base);
        QCOMPARE(base->imageType(), QQmlImageProviderBase::Pixmap);
        m_provider = static_cast<QQuickImageProvider *>(base);
        // The messages expected in noPicture() are debug output of this category. With the
        // category off they would not be sent, and a QTest::ignoreMessage() whose message never
        // comes fails the test.
        QLoggingCategory::setFilterRules(QStringLiteral("vt.people.declarative.debug=true"));
    }

    void picture_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QRgb>("centre"); // the disc in the middle of every test picture
        const QRgb white = qRgb(255, 255, 255);
        QTest::newRow("QImage scaled exactly, proportions lost")
            << avatarId("fake:/image") << QSize(25, 25) << QSize(25, 25) << white;
        QTest::newRow("no requested size: the picture's own")
            << avatarId("fake:/image") << QSize() << QSize(40, 20) << white;
        QTest::newRow("zero requested size: the picture's own")
            << avatarId("fake:/image") << QSize(0, 0) << QSize(40, 20) << white;
        // The missing side follows from the picture: 40x20 at width 20 gives height 20 * 20 / 40 =
        // 10.
        QTest::newRow("width only: proportions kept")
            << avatarId("fake:/image") << QSize(20, 0) << QSize(20, 10) << white;
        // A negative side counts as not given, like zero: 30x60 at height 30 gives width 30 * 30 /
        // 60 = 15.
        QTest::newRow("height only: proportions kept")
            << avatarId("fake:/file") << QSize(-1, 30) << QSize(15, 30) << white;
        // Four times 40x20 is 160x80. The largest square that fits in it is 80x80, so the short
        // side sets the limit.
        QTest::newRow("huge request: four times the picture, proportions of the request")
            << avatarId("fake:/image") << QSize(30000, 30000) << QSize(80, 80) << white;
        QTest::newRow("huge width only: four times the picture")
            << avatarId("fake:/image") << QSize(30000, 0) << QSize(160, 80) << white;
        QTest::newRow("QPixmap") << avatarId("fake:/pixmap") << QSize(12, 6) << QSize(12, 6) << white;
        QTest::newRow("local file URL") << avatarId("fake:/file") << QSize(10, 10) << QSize(10, 10) << white;
        QTest::newRow("id without suffix") << avatarId("fake:/image", QString()) << QSize(8, 8) << QSize(8, 8) << white;
        QTest::newRow("id with an empty suffix") << avatarId("fake:/image", QStringLiteral("#")) << QSize() << QSize(40, 20) << white;
    }
    void picture()
    {
        QFETCH(QString, id);
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        QFETCH(QRgb, centre);
        // A size no picture can have, so the later comparison proves that the provider wrote to
        // it.
        QSize size(-7, -7);
        const QPixmap pixmap = m_provider->requestPixmap(id, &size, requested);
        QCOMPARE(pixmap.size(), expected);
        QCOMPARE(size, expected);
        const QImage image = pixmap.toImage();
        // The halves are integer divisions: 25x25 is sampled at (12, 12). qRgb() sets full alpha,
        // so the pixel must be opaque as well as white.
        QCOMPARE(image.pixel(expected.width() / 2, expected.height() / 2), centre);
        // The size pointer is optional, and asking again for the same id gives the same size.
        QVERIFY(m_provider->requestPixmap(id, nullptr, requested).size() == expected);
    }

    // Every failure is a null pixmap that leaves *size alone; the decoding ones say why.
    void noPicture_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("debugMessage");
        QTest::newRow("not Base64") << QStringLiteral("no*base64!#1")
                                    << QStringLiteral("AvatarImageProvider: \"no*base64!#1\" could not be decoded as a person uri");
        QTest::newRow("nothing before the #") << QStringLiteral("#1")
                                              << QStringLiteral("AvatarImageProvider: \"#1\" could not be decoded as a person uri");
        QTest::newRow("empty id") << QString() << QStringLiteral("AvatarImageProvider: \"\" could not be decoded as a person uri");
        // The bytes 0xff and 0xfe never occur in UTF-8. Each turns into one replacement character
        // when decoded, hence %1 twice in the expected text.
        QTest::newRow("not UTF-8") << avatarId("fake:/\xff\xfe")
                                   << QStringLiteral("AvatarImageProvider: passed person uri \"fake:/%1%1\" was not valid utf8").arg(QString(QChar::ReplacementCharacter));
        // 1 << 20 is 1048576 characters, none of them in the Base64 alphabet. The message must
        // show the first 120 and then the full count.
        const QString longId = QString(1 << 20, QLatin1Char('*'));
        QTest::newRow("a long id is cut in the log")
            << longId << QStringLiteral("AvatarImageProvider: \"%1... (%2 characters)\" could not be decoded as a person uri")
                             .arg(longId.left(120)).arg(longId.size());
        QTest::newRow("nobody") << avatarId("fake:/nobody") << QStringLiteral("AvatarImageProvider: No contact found with person uri \"fake:/nobody\"");
        // An empty message means that the row expects none, so noPicture() registers nothing for
        // it.
        QTest::newRow("no picture") << avatarId("fake:/none") << QString();
        QTest::newRow("remote URL") << avatarId("fake:/remote") << QString();
        QTest::newRow("missing local file") << avatarId("fake:/missing-file") << QString();
        QTest::newRow("a path as text, no URL") << avatarId("fake:/path-text") << QString();
        QTest::newRow("a number") << avatarId("fake:/number") << QString();
    }
    void noPicture()
    {
        QFETCH(QString, id);
        QFETCH(QString, debugMessage);
        if (!debugMessage.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(debugMessage));
        // Any warning fails the row, whatever its text; debug output doesn't count as one.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QSize size(-7, -7);
        // The requested size is an ordinary one, so a null pixmap can come only from the id or the
        // contact's picture.
        QVERIFY(m_provider->requestPixmap(id, &size, QSize(16, 16)).isNull());
        QCOMPARE(size, QSize(-7, -7));
    }

private:
    // Declared before the engine and so destroyed after it: the files stay in place as long as the
    // engine lives.
    QTemporaryDir m_dir;
    QQmlEngine m_engine;
    QQuickImageProvider *m_provider = nullptr;
};

QTEST_MAIN(AvatarImageProviderTest)
#include "tst_avatarimageprovider.moc"
