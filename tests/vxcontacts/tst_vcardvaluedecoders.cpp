// SPDX-License-Identifier: LGPL-2.1-or-later
// The decoders of a vCard line's value, one table each.
#include <vcardvaluedecoders_p.h>

#include <QtTest/QTest>

using namespace VxContacts::VCardValue;

// Qt Test runs each slot ending in _data first and then the slot of the same name once per row,
// where QFETCH reads the columns by name, so a column and its fetch must agree in name and type.
// Apart from newlines(), which has one fixed text, a new case is a new row. Escapes that are
// unknown or cut off are expected to come out as they went in, not dropped.
class VCardValueDecodersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quotedPrintable_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("decoded");
        QTest::newRow("plain") << QByteArray("abc") << QByteArray("abc");
        QTest::newRow("escape") << QByteArray("a=3Db") << QByteArray("a=b");
        // The result is the two bytes c3 a9, the UTF-8 form of one letter: the decoder yields
        // bytes and applies no character set.
        QTest::newRow("lower-case hex") << QByteArray("=c3=a9") << QByteArray("\xc3\xa9");
        QTest::newRow("'=' before no hex is kept") << QByteArray("a=zz") << QByteArray("a=zz");
        // An escape needs two hex digits. Here the text ends after one, so the decoder has to
        // check the remaining length before it reads them.
        QTest::newRow("cut-off escape is kept") << QByteArray("a=4") << QByteArray("a=4");
        QTest::newRow("'=' at the end is kept") << QByteArray("a=") << QByteArray("a=");
    }

    void quotedPrintable()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, decoded);
        QCOMPARE(decodeQuotedPrintable(encoded), decoded);
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("decoded");
        QTest::newRow("whole groups") << QByteArray("YWJjZGVm") << QByteArray("abcdef");
        // Three letters carry 18 bits: 16 give "ab" and the last 2 are dropped. With two letters,
        // as in "YQ==", 8 of 12 bits are used.
        QTest::newRow("one padding character") << QByteArray("YWI=") << QByteArray("ab");
        QTest::newRow("two padding characters") << QByteArray("YQ==") << QByteArray("a");
        QTest::newRow("no padding") << QByteArray("YWI") << QByteArray("ab");
        // The blank falls inside a group of four, so groups are counted in letters of the
        // alphabet, not in characters read.
        QTest::newRow("blanks inside") << QByteArray("YW Jj") << QByteArray("abc");
        QTest::newRow("line breaks inside") << QByteArray("YWJj\r\nZGVm") << QByteArray("abcdef");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void base64()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, decoded);
        QCOMPARE(decodeBase64(encoded), decoded);
        // Decoded as QByteArray::fromBase64 does, which skips what is outside the alphabet.
        QCOMPARE(decodeBase64(encoded), QByteArray::fromBase64(encoded));
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        // True selects the rules of vCard 2.1, under which \n and \: are left alone; the backslash
        // before a semicolon, a comma or a backslash goes in the rows of both kinds.
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("unescapedText");
        QTest::newRow("no escape") << QStringLiteral("plain") << false << QStringLiteral("plain");
        QTest::newRow("semicolon") << QStringLiteral("a\\;b") << true << QStringLiteral("a;b");
        QTest::newRow("comma and backslash") << QStringLiteral("a\\,b\\\\c") << true << QStringLiteral("a,b\\c");
        QTest::newRow("newline") << QStringLiteral("a\\nb") << false << QStringLiteral("a\nb");
        QTest::newRow("newline in 2.1 stays") << QStringLiteral("a\\nb") << true << QStringLiteral("a\\nb");
        QTest::newRow("colon") << QStringLiteral("a\\:b") << false << QStringLiteral("a:b");
        QTest::newRow("colon in 2.1 stays") << QStringLiteral("a\\:b") << true << QStringLiteral("a\\:b");
        QTest::newRow("unknown escape stays") << QStringLiteral("C:\\dir") << false << QStringLiteral("C:\\dir");
        QTest::newRow("backslash at the end stays") << QStringLiteral("a\\") << false << QStringLiteral("a\\");
    }

    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(bool, legacy);
        QFETCH(QString, unescapedText);
        QCOMPARE(unescaped(text, legacy), unescapedText);
        // Both functions must agree on each row, so a rule changed in one has to change in the
        // other.
        QCOMPARE(unescapedPart(text, legacy), unescapedText);
    }

    void splitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("one part") << QStringLiteral("a") << QStringList{"a"};
        // Two separators make three parts. The fields of a structured value are known by position,
        // so dropping an empty part would shift those after it.
        QTest::newRow("empty parts kept") << QStringLiteral(";a;") << QStringList{"", "a", ""};
        // The split comes before the unescaping: only the second semicolon separates, and then
        // "a\;b" becomes "a;b". The other order would give three parts.
        QTest::newRow("escaped separator") << QStringLiteral("a\\;b;c") << QStringList{"a;b", "c"};
        // The text is a\\;b, where the first backslash escapes the second and leaves the semicolon
        // free. Looking only at the character before the separator would miss this split.
        QTest::newRow("escaped backslash before a separator") << QStringLiteral("a\\\\;b") << QStringList{"a\\", "b"};
    }

    void splitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QCOMPARE(splitEscaped(text, u';', false), parts);
    }

    void caretEscapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("newline") << QStringLiteral("a^nb") << QStringLiteral("a\nb");
        QTest::newRow("quote") << QStringLiteral("^'x^'") << QStringLiteral("\"x\"");
        // The pair is consumed as a whole, so the second caret does not begin an escape with the
        // "b" after it.
        QTest::newRow("caret") << QStringLiteral("a^^b") << QStringLiteral("a^b");
        QTest::newRow("unknown stays") << QStringLiteral("a^xb") << QStringLiteral("a^xb");
        QTest::newRow("caret at the end stays") << QStringLiteral("a^") << QStringLiteral("a^");
    }

    void caretEscapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(decodeCaret(text), decoded);
    }

    void newlines()
    {
        // Holds all three line endings; "\r\n" must give one newline, not two.
        QString text = QStringLiteral("a\r\nb\rc\nd");
        normalizeNewlines(text);
        QCOMPARE(text, QStringLiteral("a\nb\nc\nd"));
    }

    void dataUris_data()
    {
        QTest::addColumn<QByteArray>("uri");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        // Qt Test stores a plain literal as a QString, which is what the "type" column needs.
        QTest::newRow("base64 image") << QByteArray("data:image/png;base64,YWJj") << true << QByteArray("abc") << "PNG";
        QTest::newRow("base64 in capitals") << QByteArray("DATA:image/jpeg;BASE64,YWJj") << true << QByteArray("abc") << "JPEG";
        // Without a media type the type comes out empty, and %20 becomes a blank.
        QTest::newRow("percent-encoded") << QByteArray("data:,a%20b") << true << QByteArray("a b") << QString();
        QTest::newRow("parameters before base64") << QByteArray("data:image/gif;x=y;base64,YQ==") << true << QByteArray("a") << "GIF";
        QTest::newRow("no comma") << QByteArray("data:image/png") << false << QByteArray() << QString();
    }

    void dataUris()
    {
        QFETCH(QByteArray, uri);
        QFETCH(bool, parsed);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QByteArray gotBytes;
        QString gotType;
        QCOMPARE(parseDataUri(uri, gotBytes, gotType), parsed);
        // After a failure the two outputs are not compared, so a caller can't rely on what they
        // hold.
        if (!parsed)
            return;
        QCOMPARE(gotBytes, bytes);
        QCOMPARE(gotType, type);
    }

    void imageTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("media type") << QStringLiteral("image/jpeg") << QStringLiteral("JPEG");
        QTest::newRow("bare, lower case") << QStringLiteral("jpeg") << QStringLiteral("JPEG");
        QTest::newRow("blanks") << QStringLiteral(" png ") << QStringLiteral("PNG");
        QTest::newRow("empty") << QString() << QString();
    }

    void imageTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, normalized);
        QCOMPARE(normalizedImageType(type), normalized);
    }
};

QTEST_GUILESS_MAIN(VCardValueDecodersTest)
#include "tst_vcardvaluedecoders.moc"
