// SPDX-License-Identifier: LGPL-2.1-or-later
// A persons model over a folder tree of a few thousand cards written the way address
// books export them (vCard 2.1, 3.0 and 4.0 mixed) loads every card and follows changes.

#include "datahome.h"
#include "cardfiles.h"

#include <abstractcontact.h>
#include <personmanager.h>
#include <personsmodel.h>

#include <QtCore/QBuffer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include "testimages.h"

using Amicor::AbstractContact;
using Amicor::PersonsModel;

namespace
{
// Writes 3000 generated vCards below the vCard folder of a data home and compares what
// PersonsModel shows with the names computed while writing. A card follows from its index alone: i
// % 3 picks the format, i % 10 the given name, i / 3 the family name, and relativePath() the
// folder and suffix, so the test can find a card again by its number. initTestCase() has to fill
// the folder and the sorted name list before loadsAndFollows() constructs the model. After that
// the files are changed, removed and added while the model is alive.
constexpr int cardCount = 3000;

const char *const givenNames[] = {"Anna", "Jürgen", "José", "Zoë", "Łukasz", "Søren", "Mei", "Олег", "Chloé", "Ian"};
const char *const familyNames[] = {"Müller", "García", "Nowak", "Øster", "Smith", "O'Brien", "Weiß", "Иванов", "Lefèvre",
                                   "李"};

// Writes bytes from 0x80 up, '=' and control characters as "=XX", so "ü" (C3 BC) becomes "=C3=BC".
// A ';' passes unchanged, which is why version21() encodes the parts of N one by one and adds the
// separators itself.
QByteArray quotedPrintable(const QByteArray &text)
{
    QByteArray encoded;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative, and number() would not give
        // its two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || c == '=' || byte < 0x20)
            encoded += '=' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else
            encoded += c;
    }
    return encoded;
}

QByteArray escaped(const QString &text)
{
    QByteArray value = text.toUtf8();
    // The backslash has to be doubled first. Done later, it would also double the backslashes put
    // in front of commas, semicolons and line breaks.
    value.replace('\\', "\\\\").replace(',', "\\,").replace(';', "\\;").replace('\n', "\\n");
    return value;
}

QByteArray pngBase64()
{
    return plainPng(8, 8, Qt::darkCyan).toBase64();
}

// Folds a content line at 75 octets, as RFC 2426 and RFC 6350 writers do.
QByteArray folded(const QByteArray &line, const QByteArray &eol)
{
    QByteArray out;
    // A continuation line is a blank plus 74 octets, which makes 75. The cut ignores character
    // borders, so a line passed in here has to be ASCII, as the note and the base64 photos are.
    for (int at = 0; at < line.size(); at += 74) {
        if (at > 0)
            out += eol + ' ';
        out += line.mid(at, 74);
    }
    return out + eol;
}

struct Card {
    QByteArray text;
    QString name; // what the persons model shows for it
};

// Outlook and older phones: bare parameters, quoted-printable with soft line breaks,
// charsets other than UTF-8.
Card version21(int i, const QString &given, const QString &family)
{
    const QString fn = given + QLatin1Char(' ') + family + QLatin1Char(' ') + QString::number(i);
    // toLatin1() replaces what Latin-1 lacks, so the round trip is equal only for names that fit.
    // Card 30, "Anna Müller 30", is written in ISO-8859-1; a card for "Łukasz" goes to the
    // quoted-printable branch whatever its number.
    const bool latin1 = QString::fromLatin1(fn.toLatin1()) == fn && (i % 2 == 0);
    QByteArray text = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    if (latin1) {
        text += "N;CHARSET=ISO-8859-1:" + family.toLatin1() + ';' + given.toLatin1() + ";;;\r\n";
        text += "FN;CHARSET=ISO-8859-1:" + fn.toLatin1() + "\r\n";
    } else {
        text += "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(family.toUtf8()) + ';'
            + quotedPrintable(given.toUtf8()) + ";;;\r\n";
        text += "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + quotedPrintable(fn.toUtf8()) + "\r\n";
    }
    text += "TEL;CELL;PREF:+49 170 " + QByteArray::number(1000000 + i) + "\r\n";
    text += "TEL;HOME;VOICE:030 " + QByteArray::number(200000 + i) + "\r\n";
    text += "EMAIL;INTERNET;PREF:person" + QByteArray::number(i) + "@example.de\r\n";
    text += "ADR;HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:;;Hauptstra=C3=9Fe " + QByteArray::number(i)
        + ";Berlin;;10115;Deutschland\r\n";
    // "=0D=0A" is a line break that belongs to the note, while the "=" at the line end is a soft
    // break: "Zeil" and "enumbruch" are one word.
    text += "NOTE;ENCODING=QUOTED-PRINTABLE:Erste Zeile=0D=0AZweite Zeile, lang genug, um mit einem weichen Zeil=\r\n"
            "enumbruch fortgesetzt zu werden\r\n";
    text += "X-MS-OL-DEFAULT-POSTAL-ADDRESS:1\r\nEND:VCARD\r\n";
    return {text, fn};
}

// Apple and Google exports: groups, lower-case type lists, escapes, folded lines;
// some cards have no FN and are named from N.
Card version30(int i, const QString &given, const QString &family)
{
    const QString fn = given + QLatin1Char(' ') + family + QLatin1Char(' ') + QString::number(i);
    // Multiples of 7 end their lines with a bare LF, for example card 28, so both line ends occur
    // among the 3.0 cards.
    const QByteArray eol = i % 7 == 0 ? "\n" : "\r\n";
    QByteArray text = "BEGIN:VCARD" + eol + "VERSION:3.0" + eol + "PRODID:-//Apple Inc.//macOS 13.4//EN" + eol;
    text += "N:" + escaped(family) + ';' + escaped(given) + ";;;" + eol;
    // Among the 3.0 cards this leaves out FN for 1, 31, 61 and so on, 100 cards in all.
    const bool withFn = i % 10 != 1;
    if (withFn)
        text += "FN:" + escaped(fn) + eol;
    text += "ORG:Example\\, Inc.;Sales" + eol;
    text += "item1.EMAIL;type=INTERNET;type=pref:p" + QByteArray::number(i) + "@example.com" + eol;
    text += "item1.X-ABLabel:_$!<Other>!$_" + eol;
    text += "EMAIL;type=INTERNET;type=HOME:home" + QByteArray::number(i) + "@example.net" + eol;
    text += "TEL;type=CELL;type=VOICE;type=pref:+1 (555) " + QByteArray::number(100000 + i) + eol;
    text += "TEL;type=WORK;type=VOICE:+1 (555) 999-0000" + eol;
    text += folded("NOTE:Met at the conference\\, 2019\\nLikes tea\\; not coffee. This note is long enough to be "
                   "folded over more than one line by the writer.",
                   eol);
    text += "CATEGORIES:friends,work" + eol;
    // 300 is a multiple of 3, so a remainder of 1 always belongs to a 3.0 card. Ten cards get a
    // photo here, 301 among them, which the test looks up.
    if (i % 300 == 1)
        text += folded("PHOTO;ENCODING=b;TYPE=PNG:" + pngBase64(), eol);
    text += "UID:" + QByteArray::number(i) + "-apple-uid" + eol + "END:VCARD" + eol;
    // Without FN the number is missing from the name too. These indexes are 30k + 1, which always
    // picks "Jürgen" and "Müller", so the expected list holds "Jürgen Müller" 100 times and
    // duplicates have to be counted when names are compared.
    return {text, withFn ? fn : given + QLatin1Char(' ') + family};
}

// Newer servers: PREF=1, tel: URIs, LANGUAGE and other parameters, data: URI photos.
Card version40(int i, const QString &given, const QString &family)
{
    const QString fn = given + QLatin1Char(' ') + family + QLatin1Char(' ') + QString::number(i);
    QByteArray text = "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:individual\r\n";
    text += "FN;LANGUAGE=de;PID=1.1:" + escaped(fn) + "\r\n";
    text += "N;ALTID=1:" + escaped(family) + ';' + escaped(given) + ";;;\r\n";
    text += "EMAIL;TYPE=home:h" + QByteArray::number(i) + "@example.org\r\n";
    text += "EMAIL;TYPE=work;PREF=1:w" + QByteArray::number(i) + "@example.org\r\n";
    text += "TEL;VALUE=uri;TYPE=\"voice,cell\";PREF=1:tel:+1-555-" + QByteArray::number(200000 + i) + "\r\n";
    // As in version30(), the remainder fixes the format: 2, 302, 602 and so on are always 4.0
    // cards.
    if (i % 300 == 2)
        text += folded("PHOTO:data:image/png;base64," + pngBase64(), "\r\n");
    text += "UID:urn:uuid:00000000-0000-4000-8000-" + QByteArray::number(i).rightJustified(12, '0') + "\r\n";
    text += "REV:20230101T000000Z\r\nEND:VCARD\r\n";
    return {text, fn};
}

Card makeCard(int i)
{
    const QString given = QString::fromUtf8(givenNames[i % std::size(givenNames)]);
    // Dividing by 3 gives three neighbouring cards, one of each format, the same family name: 30,
    // 31 and 32 are all "Müller".
    const QString family = QString::fromUtf8(familyNames[(i / 3) % std::size(familyNames)]);
    switch (i % 3) {
    case 0:
        return version21(i, given, family);
    case 1:
        return version30(i, given, family);
    default:
        return version40(i, given, family);
    }
}

// Card 1234 is "group-04/card-1234.vcard" and card 2000 is "group-20/archive/card-2000.VCF". The
// suffix depends on i % 3 as the format does, so a format always comes with the same suffix.
QString relativePath(int i)
{
    static const char *const suffixes[] = {".vcf", ".vcard", ".VCF"};
    const QString folder = QStringLiteral("group-%1").arg(i % 30, 2, 10, QLatin1Char('0'))
        + (i % 4 == 0 ? QStringLiteral("/archive") : QString());
    return folder + QStringLiteral("/card-%1").arg(i) + QLatin1String(suffixes[i % 3]);
}
}

class VCardManyCardsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loadsAndFollows();

private:
    QString path(const QString &relative) const { return m_folder + QLatin1Char('/') + relative; }
    QString uri(const QString &relative) const { return QLatin1String("vcard:/") + path(relative); }
    static QStringList names(const PersonsModel &model);

    DataHome m_data;
    QString m_folder;
    QStringList m_names;
};

void VCardManyCardsTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    // A mismatch ends the slot here, before any card is written to a folder outside the data home.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    m_folder = m_data.vcardFolder();
    // The person database gets its path inside the data home before a PersonsModel exists.
    PersonManager::instance(m_data.filePath(QStringLiteral("persondb")));

    for (int i = 0; i < cardCount; ++i) {
        const Card card = makeCard(i);
        QVERIFY(CardFiles::write(path(relativePath(i)), card.text));
        m_names.append(card.name);
    }
    m_names.sort();
}

// Sorted like m_names, so the comparison does not depend on the row order of the model but still
// counts duplicates.
QStringList VCardManyCardsTest::names(const PersonsModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.data(model.index(row, 0), PersonsModel::FormattedNameRole).toString());
    names.sort();
    return names;
}

void VCardManyCardsTest::loadsAndFollows()
{
    PersonsModel model;
    // Watches the model's signals and indexes for as long as the test runs, so an inconsistent
    // insert, removal or move fails the test as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Compared without waiting: the rows have to be there when the constructor returns. Only
    // isInitialized() is allowed to follow later.
    QCOMPARE(model.rowCount(), cardCount);
    QCOMPARE(names(model), m_names);
    QTRY_VERIFY(model.isInitialized());

    // What each format gives besides the name, on one card of each.
    const auto property = [&](int i, const QString &key) {
        return model.contactCustomProperty(model.indexForPersonUri(uri(relativePath(i))), key);
    };
    QCOMPARE(property(30, AbstractContact::EmailProperty).toString(), QStringLiteral("person30@example.de"));
    QCOMPARE(property(30, AbstractContact::AllPhoneNumbersProperty).toList().size(), 2);
    QCOMPARE(property(31, AbstractContact::EmailProperty).toString(), QStringLiteral("p31@example.com"));
    QCOMPARE(property(31, AbstractContact::AllEmailsProperty).toStringList(),
             (QStringList{"p31@example.com", "home31@example.net"}));
    QCOMPARE(property(32, AbstractContact::EmailProperty).toString(), QStringLiteral("w32@example.org"));
    QCOMPARE(property(32, AbstractContact::PhoneNumberProperty).toString(), QStringLiteral("+1-555-200032"));
    QVERIFY(!property(301, AbstractContact::PictureProperty).value<QImage>().isNull());
    QVERIFY(!property(302, AbstractContact::PictureProperty).value<QImage>().isNull());

    // One card changes: its row follows, the others stay.
    const QString changed = relativePath(1234);
    // A persistent index stays with its row if the new name moves it to another place.
    const QPersistentModelIndex row = model.indexForPersonUri(uri(changed));
    QVERIFY(row.isValid());
    QVERIFY(CardFiles::write(path(changed), CardFiles::card(QStringLiteral("Renamed Person"))));
    QTRY_COMPARE(row.data(PersonsModel::FormattedNameRole).toString(), QStringLiteral("Renamed Person"));
    QCOMPARE(model.rowCount(), cardCount);

    // One goes, one comes in a folder of its own.
    QVERIFY(QFile::remove(path(relativePath(2000))));
    // The removal has to show before the next card is added. Otherwise one row less and one row
    // more would give 3000 again and hide a missed removal.
    QTRY_COMPARE(model.rowCount(), cardCount - 1);
    // No generated card lies in "new", so the model has to notice a folder that was not there when
    // it loaded.
    QVERIFY(CardFiles::write(path(QStringLiteral("new/newcomer.vcf")), CardFiles::card(QStringLiteral("Newcomer"))));
    QTRY_VERIFY(model.indexForPersonUri(uri(QStringLiteral("new/newcomer.vcf"))).isValid());
    QCOMPARE(model.rowCount(), cardCount);
}

QTEST_MAIN(VCardManyCardsTest)

#include "tst_vcardmanycards.moc"
