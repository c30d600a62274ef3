// SPDX-License-Identifier: LGPL-2.1-or-later
// The terminal side of amicor-people's output: escapes, widths and cut values.

#include "output.h"
#include "tableformatter.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

// The tests call the static helpers of Output and TableFormatter with tables of input and expected
// text, then check whole tables built from rows. Widths are terminal columns, not characters: a
// wide character counts two and a combining mark none. The table tests split the formatted text at
// line breaks and look at single lines, with the header at index 0.
class TestTableFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain text stays") << QStringLiteral("Zoë Kovač") << QStringLiteral("Zoë Kovač");
        QTest::newRow("tab and line breaks") << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\\tb\\nc\\rd");
        // If the backslash were not doubled, a typed backslash followed by "t" would look the same
        // as an escaped tab.
        QTest::newRow("backslash, so that escapes read back") << QStringLiteral("a\\tb") << QStringLiteral("a\\\\tb");
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[2J") << QStringLiteral("\\x1b[2J");
        // The control character is joined on as a QChar because in a literal "\x9b2J" the 2 would
        // be taken as another hex digit.
        QTest::newRow("C1 control CSI") << QStringLiteral("a") + QChar(0x9b) + QStringLiteral("2J") << QStringLiteral("a\\x9b2J");
        QTest::newRow("DEL and NUL") << QStringLiteral("a") + QChar(0x7f) + QChar(0) << QStringLiteral("a\\x7f\\x00");
        QTest::newRow("Unicode line separator") << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") << QStringLiteral("a\\u2028b");
    }
    void escaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Output::escaped(text), shown);
    }

    // A value as it stands inside the document at a depth of nesting: its first line where
    // the key or the list put it, every further line indented four spaces a level.
    void jsonValueText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("a string") << QJsonValue(QStringLiteral("Zoë")) << 1 << QByteArray("\"Zoë\"");
        QTest::newRow("a number, nested") << QJsonValue(48) << 3 << QByteArray("48");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 2 << QByteArray("null");
        // At depth 2 the member stands at (2 + 1) * 4 = 12 spaces, the array element at 16, and
        // the closing brace at 2 * 4 = 8. The opening brace gets no indent, since the caller has
        // already placed it.
        QTest::newRow("an object in a listing")
            << QJsonValue(QJsonObject{{QStringLiteral("k"), QJsonArray{1}}}) << 2
            << QByteArray("{\n            \"k\": [\n                1\n            ]\n        }");
        QTest::newRow("a bidi override, escaped") << QJsonValue(QStringLiteral("a") + QChar(0x202e)) << 1 << QByteArray("\"a\\u202e\"");
    }
    void jsonValueText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, depth);
        QFETCH(QByteArray, text);
        QCOMPARE(Output::jsonValueText(value, depth), text);
    }

    // "width" is the limit given to elided(), while "columns" is the width of the uncut text.
    void widths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("elided");
        QTest::addColumn<int>("columns");
        QTest::newRow("fits") << QStringLiteral("Ana") << 3 << QStringLiteral("Ana") << 3;
        QTest::newRow("cut with an ellipsis") << QStringLiteral("Bartholomew") << 6 << QStringLiteral("Barth…") << 11;
        // Four characters take 8 columns. With a limit of 5, two of them use 4 and the ellipsis
        // the last one.
        QTest::newRow("wide characters take two columns") << QStringLiteral("田中由紀") << 5 << QStringLiteral("田中…") << 8;
        QTest::newRow("combining marks take none") << QStringLiteral("Adébáyọ̀") << 8 << QStringLiteral("Adébáyọ̀") << 7;
        // A limit of 2 leaves one column beside the ellipsis, which holds the first letter
        // together with its marks.
        QTest::newRow("a mark is not cut from its letter") << QStringLiteral("ọ̀ọ̀ọ̀") << 2 << QStringLiteral("ọ̀…") << 3;
    }
    void widths()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, elided);
        QFETCH(int, columns);
        QCOMPARE(TableFormatter::displayWidth(text), columns);
        QCOMPARE(TableFormatter::elided(text, width), elided);
        // Checks the limit by measurement, apart from the expected string. It is an upper bound
        // because a wide character may not fit into a single column left over.
        QVERIFY(TableFormatter::displayWidth(TableFormatter::elided(text, width)) <= width);
    }

    void typedBackValuesStayWhole()
    {
        // What users type back into commands is never cut; the other columns give way.
        TableFormatter table({QStringLiteral("CONTACT"), QStringLiteral("PERSON"), QStringLiteral("NAME")});
        // This value alone takes 29 of the 30 columns. With the gaps and the second value the line
        // reaches 44 before the name starts, so keeping both whole matters more than the requested
        // width.
        const QString card = QStringLiteral("phone/00001.vcf#Anna%20Becker");
        table.addRow({card, QStringLiteral("amicor://12"), QStringLiteral("Anna Becker-Schwarzenberg")});
        const QStringList lines = table.format(30).split(QLatin1Char('\n'));
        QVERIFY2(lines.at(1).startsWith(card + QLatin1String("  amicor://12  ")), qPrintable(lines.at(1)));
        // The ellipsis has to be the very last character, so the last column must not be padded
        // with blanks.
        QVERIFY2(lines.at(1).endsWith(QChar(0x2026)), qPrintable(lines.at(1)));
    }

    void tableFitsItsWidth()
    {
        TableFormatter table({QStringLiteral("FILE"), QStringLiteral("NAME"), QStringLiteral("N")});
        // The path is 32 columns wide and the longer name 17, so with the gaps the table needs
        // more than 40 and something has to be cut.
        table.addRow({QStringLiteral("work/a-rather-long-file-name.vcf"), QStringLiteral("陈伟"), QStringLiteral("1")});
        table.addBreak();
        table.addRow({QStringLiteral("home/b.vcf"), QStringLiteral("Olúwásẹun Adébáyọ̀"), QStringLiteral("2")});
        const QStringList lines = table.format(40).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 5); // header, row, blank, row, and the end of the last line
        QVERIFY(lines.at(2).isEmpty());
        // The header is plain ASCII up to NAME, so the character index is also the terminal
        // column.
        const int nameColumn = int(lines.at(0).indexOf(QLatin1String("NAME")));
        // Index 2 is the break, so the two data rows are 1 and 3. The text left of each name is
        // measured in columns and must be as wide as the header's offset.
        for (const int row : {1, 3}) {
            QVERIFY2(TableFormatter::displayWidth(lines.at(row)) <= 40, qPrintable(lines.at(row)));
            // Aligned by terminal columns, whatever the characters before.
            QCOMPARE(TableFormatter::displayWidth(lines.at(row).left(lines.at(row).indexOf(row == 1 ? QStringLiteral("陈") : QStringLiteral("Ol")))), nameColumn);
        }
        // Shows that the limit was met by cutting a value in the row with the long path.
        QVERIFY(lines.at(1).contains(QStringLiteral("…")));
    }
};

QTEST_GUILESS_MAIN(TestTableFormatter)
#include "tst_tableformatter.moc"
