// SPDX-License-Identifier: LGPL-2.1-or-later
// The contact of one vCard file: the name rule, the type of every property value and
// the write-through of "vcard".

#include "datahome.h"
#include "amicorvcard.h"
#include "cardfiles.h"
#include "vcardcontact.h"
#include "vcardfile.h"

#include <vcardconverter.h>
#include <vxtranslatabletext.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include "testimages.h"

using Amicor::AbstractContact;

namespace
{
// The property lines are pasted in as they are, so each has to end with its own CRLF; without it
// END:VCARD would run into the last property.
QByteArray vcard(const QByteArray &properties)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + properties + "END:VCARD\r\n";
}

// The entry is parsed from the given bytes, so reading properties needs no file. Tests that write
// pass a path; for the others the card stays in memory and the URI is made from an empty path.
VCardContact contactOf(const QByteArray &card, const QString &path = QString())
{
    return VCardContact(VxContacts::VCardConverter().parseVCard(card), AmicorVCard::contactUri(path));
}

// A contact as a start from the index makes it: its summary only, the card in its file.
VCardContact summaryContactOf(const QString &path, const QString &cardKey = QString())
{
    // An empty key stands for the first card of the file, which is also right for a file of one
    // card. Any other card has to be named by its key.
    return VCardContact(VCardSummary(), AmicorVCard::contactUri(path, cardKey), cardKey);
}

// The formatted name of the card "vcardEntry" reads from the file, or "-" when it reads none.
QString readName(const AbstractContact &contact)
{
    // "-" means that no entry came back at all. A card that was read but has no formatted name
    // gives an empty string instead, so the two outcomes stay apart.
    const QVariant entry = contact.propertyValue(AbstractContact::VCardEntryProperty);
    return entry.isValid() ? entry.value<VxContacts::Addressee>().formattedName() : QStringLiteral("-");
}

QImage testImage()
{
    // Width and height differ and one pixel is blue on red, so swapped sides, a mirrored image or
    // a plain fill would not compare equal.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.setPixel(1, 2, qRgba(0, 0, 255, 255));
    return image;
}

// PNG keeps every pixel, which lets the tests compare the decoded picture exactly with
// testImage(). The base64 text stays on one unfolded line.
QByteArray photoProperty()
{
    return "PHOTO;ENCODING=b;TYPE=PNG:" + pngBytes(testImage()).toBase64() + "\r\n";
}

// Reorders the two name parts, as a translation into a family-name-first language does.
class FamilyFirstTranslator : public QTranslator
{
public:
    // Context and source text must both match the strings the name rule looks up. For "Alice" and
    // "Smith" the reordered pattern then puts argument 2 first: "Smith Alice".
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "given-name family-name") == 0 && qstrcmp(sourceText, "%1 %2") == 0)
            return QStringLiteral("%2 %1");
        return {};
    }
    // QTranslator reports itself empty until a translation file is loaded. This one answers from
    // code, so it has to say that it holds something.
    bool isEmpty() const override { return false; }
};
}

// Qt Test runs the private slots in order of declaration, initTestCase() first, and feeds a test
// the rows of the slot with the same name plus "_data". The tests share one data home but use
// paths of their own in it, and data-driven tests that write take a path from the row's tag, so no
// test depends on the files of another.
class VCardContactTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void name_data();
    void name();
    void translatedName();
    void propertyValue_data();
    void propertyValue();
    void vcardRoundTrip();
    void setPropertyValue();
    void setPropertyValueFailsWithoutFile();
    void setPropertyValueOfOneCard();
    void readFollowsNoLink_data();
    void readFollowsNoLink();
    void readOnManyThreads();
    void readFileOfSeveralAgain_data();
    void readFileOfSeveralAgain();
    void readWhileFolderSwapped();

private:
    DataHome m_data;
    // Empty until initTestCase() sets it; lies below the path of m_data.
    QString m_folder;
};

// A failure here makes Qt Test skip all the test functions, so nothing is written when the vCard
// folder turns out to lie outside the test's own data home.
void VCardContactTest::initTestCase()
{
    // Cards are written only inside the vCard folder.
    QVERIFY(m_data.isValid());
    m_folder = AmicorVCard::vcardsLocation();
    QVERIFY(m_folder.startsWith(m_data.path()));
}

// The rows go down the name rule step by step: formatted name, given and family name, preferred
// e-mail, first phone number. An invalid variant as expected value means that the card gives no
// name.
void VCardContactTest::name_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("formatted name wins over given and family")
        << QByteArray("FN:Dr. Alice A. Smith\r\nN:Smith;Alice;A.;Dr.;\r\nEMAIL:alice@example.org\r\n")
        << QVariant(QStringLiteral("Dr. Alice A. Smith"));
    QTest::newRow("given and family without formatted name")
        << QByteArray("N:Smith;Alice;;;\r\nEMAIL:alice@example.org\r\n") << QVariant(QStringLiteral("Alice Smith"));
    // With one name part missing, the other must stand alone, without the space that would join
    // the two.
    QTest::newRow("family name only") << QByteArray("N:Smith;;;;\r\nEMAIL:a@example.org\r\n")
                                      << QVariant(QStringLiteral("Smith"));
    QTest::newRow("given name only") << QByteArray("N:;Alice;;;\r\nTEL:+1 555 0100\r\n")
                                     << QVariant(QStringLiteral("Alice"));
    QTest::newRow("no name: the preferred e-mail")
        << QByteArray("EMAIL:first@example.org\r\nEMAIL;TYPE=INTERNET,PREF:preferred@example.org\r\nTEL:+1 555 0100\r\n")
        << QVariant(QStringLiteral("preferred@example.org"));
    QTest::newRow("no name nor e-mail: the first phone number")
        << QByteArray("TEL;TYPE=CELL:+49 170 1234567\r\nTEL;TYPE=HOME:030 123456\r\n")
        << QVariant(QStringLiteral("+49 170 1234567"));
    QTest::newRow("nothing to name it by") << QByteArray("NOTE:just a note\r\n") << QVariant();
    // Present but empty fields count as absent. The result has to be invalid, not an empty string
    // or the single space left between two empty parts.
    QTest::newRow("empty name fields fall through") << QByteArray("FN:\r\nN:;;;;\r\n") << QVariant();
}

void VCardContactTest::name()
{
    QFETCH(QByteArray, properties);
    QFETCH(QVariant, expected);

    const QVariant name = contactOf(vcard(properties)).propertyValue(AbstractContact::NameProperty);
    // Validity is compared first, because type and value mean something only for a name that
    // exists.
    QCOMPARE(name.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(name.typeId(), QMetaType::QString);
        QCOMPARE(name, expected);
    }
}

void VCardContactTest::translatedName()
{
    FamilyFirstTranslator translator;
    QVERIFY(VxTranslations::installTranslator(QStringLiteral("amicorvcard"), &translator));
    const VCardContact contact = contactOf(vcard("N:Smith;Alice;;;\r\n"));
    const QString name = contact.propertyValue(AbstractContact::NameProperty).toString();
    // The name is read between install and removal, so the translator is in force for it. Removal
    // comes before the final comparison: a failing QCOMPARE returns at once and would leave a
    // pointer to the destroyed local translator installed.
    QVERIFY(VxTranslations::removeTranslator(QStringLiteral("amicorvcard"), &translator));
    QCOMPARE(name, QStringLiteral("Smith Alice"));
}

void VCardContactTest::propertyValue_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");

    // Two addresses with the second preferred, and two numbers: "first", "preferred" and "all"
    // each give a different answer for this card, so a mix-up shows.
    const QByteArray full = "FN:Alice Smith\r\n"
                            "EMAIL;TYPE=INTERNET:alice@example.org\r\n"
                            "EMAIL;TYPE=INTERNET,PREF:alice@work.example.com\r\n"
                            "TEL;TYPE=CELL:+1 555 0100\r\n"
                            "TEL;TYPE=WORK:+1 555 0199\r\n"
                            "CATEGORIES:friends\r\n"
        + photoProperty();
    const QByteArray bare = "FN:Bare\r\n";

    QTest::newRow("email: the preferred address") << full << "email" << QVariant(QStringLiteral("alice@work.example.com"));
    // A missing value is invalid, so that a merged person asks its next contact.
    QTest::newRow("email without any: invalid") << bare << "email" << QVariant();
    // Preference does not reorder the list: the preferred work address stays second, as in the
    // card.
    QTest::newRow("all-email: a string list in card order")
        << full << "all-email" << QVariant(QStringList{"alice@example.org", "alice@work.example.com"});
    // Unlike the single-value keys, a list key without any entry gives a valid, empty list. The
    // type still counts: a string list here, a list of variants for phone numbers.
    QTest::newRow("all-email without any: an empty list") << bare << "all-email" << QVariant(QStringList());
    QTest::newRow("all-phoneNumber: a list of variants in card order")
        << full << "all-phoneNumber" << QVariant(QVariantList{QStringLiteral("+1 555 0100"), QStringLiteral("+1 555 0199")});
    QTest::newRow("all-phoneNumber without any: an empty list") << bare << "all-phoneNumber" << QVariant(QVariantList());
    QTest::newRow("phoneNumber: the first number") << full << "phoneNumber" << QVariant(QStringLiteral("+1 555 0100"));
    QTest::newRow("phoneNumber without any: invalid") << bare << "phoneNumber" << QVariant();
    QTest::newRow("picture: the photo's image") << full << "picture" << QVariant(testImage());
    QTest::newRow("picture without photo: invalid") << bare << "picture" << QVariant();
    QTest::newRow("name without any: invalid") << QByteArray("NOTE:nothing else\r\n") << "name" << QVariant();
    // An extension is part of the number users see and dial.
    const QByteArray extension = "TEL;VALUE=uri;TYPE=work:tel:+1-555-0100;ext=12\r\nTEL:+1 555 0199\r\n";
    // The "tel:" scheme is dropped while ";ext=12" stays, so tel:+1-555-0100;ext=12 reads as
    // +1-555-0100;ext=12.
    QTest::newRow("phoneNumber keeps the extension of a tel: URI")
        << extension << "phoneNumber" << QVariant(QStringLiteral("+1-555-0100;ext=12"));
    QTest::newRow("all-phoneNumber keeps the extension of a tel: URI")
        << extension << "all-phoneNumber"
        << QVariant(QVariantList{QStringLiteral("+1-555-0100;ext=12"), QStringLiteral("+1 555 0199")});
    QTest::newRow("name from a number keeps its extension")
        << QByteArray("TEL;VALUE=uri:tel:+1-555-0100;ext=12\r\n") << "name" << QVariant(QStringLiteral("+1-555-0100;ext=12"));
    // Keys the contact has no value for give an invalid variant even on the full card, just like
    // unknown keys and keys in another case.
    QTest::newRow("presence: not carried") << full << "presence" << QVariant();
    QTest::newRow("all-groups: not carried") << full << "all-groups" << QVariant();
    QTest::newRow("keys are case-sensitive") << full << "Name" << QVariant();
    QTest::newRow("unknown key") << full << "telepathy-presence" << QVariant();
}

void VCardContactTest::propertyValue()
{
    QFETCH(QByteArray, properties);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);

    const QVariant value = contactOf(vcard(properties)).propertyValue(key);
    QCOMPARE(value.isValid(), expected.isValid());
    if (!expected.isValid())
        return;
    // Comparing the meta types tells an empty string list from an empty list of variants, which a
    // look at the contents alone could not.
    QCOMPARE(value.metaType(), expected.metaType());
    if (expected.typeId() == QMetaType::QImage) {
        const QImage image = value.value<QImage>();
        const QImage wanted = expected.value<QImage>();
        QCOMPARE(image.isNull(), wanted.isNull());
        QCOMPARE(image.size(), wanted.size());
        // QImage compares as different when the pixel formats differ, and a decoded PNG need not
        // come back in the format it was saved from. Both sides are brought to ARGB32 so that only
        // the pixels decide.
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32), wanted.convertToFormat(QImage::Format_ARGB32));
    } else {
        QCOMPARE(value, expected);
    }
}

void VCardContactTest::vcardRoundTrip()
{
    // The card mixes non-ASCII names, a custom property and a tel: URI with an extension, things a
    // serializer may lose or escape.
    const VCardContact contact = contactOf(vcard("FN:Zoë Weiß\r\nN:Weiß;Zoë;;;\r\nEMAIL:zoe@example.org\r\n"
                                                 "TEL:+33 1 23 45 67 89\r\nX-CUSTOM;PARAM=1:kept\r\n"
                                                 "TEL;VALUE=uri:tel:+1-555-0100;ext=12\r\n"));
    const QVariant value = contact.propertyValue(AbstractContact::VCardProperty);
    QCOMPARE(value.typeId(), QMetaType::QByteArray);
    const QByteArray text = value.toByteArray();
    QVERIFY(text.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
    QVERIFY(text.contains("X-CUSTOM"));
    // The whole line is compared: an escaped semicolon, a dropped VALUE=uri or the number turned
    // into plain text would break the match.
    QVERIFY(text.contains("TEL;VALUE=uri:tel:+1-555-0100;ext=12\r\n"));

    // The text is parsed anew and the properties of both contacts are compared, so the order and
    // layout of the written lines may differ from the input.
    const VCardContact reread = contactOf(text);
    for (const QString &key : {AbstractContact::NameProperty, AbstractContact::EmailProperty,
                               AbstractContact::AllEmailsProperty, AbstractContact::AllPhoneNumbersProperty}) {
        QCOMPARE(reread.propertyValue(key), contact.propertyValue(key));
    }
}

void VCardContactTest::setPropertyValue()
{
    const QString path = m_folder + QLatin1String("/a.vcf");
    const QByteArray original = vcard("FN:Before\r\n");
    QVERIFY(CardFiles::write(path, original));
    // The entry comes from the bytes in memory, not from the file just written, which is why the
    // later writes can leave the name at "Before".
    VCardContact contact = contactOf(original, path);

    // Only "vcard" is writable; anything else leaves the file alone.
    QVERIFY(!contact.setPropertyValue(AbstractContact::NameProperty, QStringLiteral("After")));
    // The key is matched by case: "VCARD" is refused although the value is a complete card.
    QVERIFY(!contact.setPropertyValue(QStringLiteral("VCARD"), vcard("FN:After\r\n")));
    QCOMPARE(CardFiles::read(path), original);

    // The whole content is replaced, shorter than before too, and the object keeps its
    // entry until the file is read again. The file stays as private as it was.
    const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Narrowed before the write, so that a write through a newly created file with default
    // permissions would show up below.
    QVERIFY(QFile::setPermissions(path, permissions));
    // Lacks a VERSION line, so an exact match also shows that the text is stored as given and not
    // serialized again. Being shorter, it would reveal old bytes left at the end.
    const QByteArray shorter = "BEGIN:VCARD\r\nFN:X\r\nEND:VCARD\r\n";
    QVERIFY(contact.setPropertyValue(AbstractContact::VCardProperty, shorter));
    QCOMPARE(CardFiles::read(path), shorter);
    // The mask leaves out the bits for the current user, which Qt reports beside those of the
    // owner and which the expected value does not name.
    QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077), permissions); // owner, group, others
    QCOMPARE(contact.propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Before"));

    // A string is written as UTF-8.
    const QString text = QString::fromUtf8(vcard("FN:Zoë\r\n"));
    QVERIFY(contact.setPropertyValue(AbstractContact::VCardProperty, text));
    QCOMPARE(CardFiles::read(path), text.toUtf8());
}

void VCardContactTest::setPropertyValueFailsWithoutFile()
{
    // The folder "missing" is never created. Writing a property must fail here and must not create
    // the folder or the file along the way.
    const QString path = m_folder + QLatin1String("/missing/a.vcf");
    VCardContact contact = contactOf(vcard("FN:Nowhere\r\n"), path);
    QVERIFY(!contact.setPropertyValue(AbstractContact::VCardProperty, vcard("FN:Somewhere\r\n")));
    QVERIFY(!QFileInfo::exists(path));

    // Nor is a card outside the vCard folder written.
    const QString outside = m_data.filePath(QStringLiteral("outside.vcf"));
    // This file exists and has just been written, so the refusal below comes from where it lies,
    // not from a missing file.
    QVERIFY(CardFiles::write(outside, vcard("FN:Outside\r\n")));
    VCardContact stranger = contactOf(vcard("FN:Outside\r\n"), outside);
    QVERIFY(!stranger.setPropertyValue(AbstractContact::VCardProperty, vcard("FN:Changed\r\n")));
    QCOMPARE(CardFiles::read(outside), vcard("FN:Outside\r\n"));
}

void VCardContactTest::setPropertyValueOfOneCard()
{
    // An export: text before, between and after the cards, mixed line ends, a card
    // without UID. Writing one card leaves every other byte of the file as it was.
    const QByteArray first = "BEGIN:VCARD\nVERSION:2.1\nN:One;Ann\nUID:1\nEND:VCARD\n";
    // Has no UID, so its key comes from the formatted name: "Two".
    const QByteArray second = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Two\r\nEND:VCARD\r\n";
    // Lower-case keywords and no line end after the last line: the card must still be found, with
    // its UID as key.
    const QByteArray third = "begin:vcard\r\nversion:4.0\r\nfn:Three\r\nuid:3\r\nend:vcard";
    // The extra CRLF before the third card belongs to no card and has to survive both edits.
    const QByteArray file = "exported\r\n" + first + second + "\r\n" + third;
    const QString path = m_folder + QLatin1String("/export.vcf");
    QVERIFY(CardFiles::write(path, file));

    // When the file can't be split, the empty list makes the size check fail before any card is
    // accessed.
    const QList<VCardFile::Card> cards = VCardFile::cards(file).value_or(QList<VCardFile::Card>());
    QCOMPARE(cards.size(), 3);
    // The first card has an empty key although it carries UID:1, which is why a contact made
    // without a key reads it.
    QCOMPARE(cards.at(0).key, QString());
    QCOMPARE(cards.at(1).key, QStringLiteral("Two"));
    QCOMPARE(cards.at(2).key, QStringLiteral("3"));

    const QByteArray edited = vcard("FN:Two, edited\r\n");
    VCardContact two(cards.at(1).entry, AmicorVCard::contactUri(path, cards.at(1).key), cards.at(1).key);
    // The new text replaces the card up to and including its line end; the separate CRLF after it
    // stays. The file grows by the 8 bytes of ", edited", so the third card moves.
    QVERIFY(two.setPropertyValue(AbstractContact::VCardProperty, edited));
    QCOMPARE(CardFiles::read(path), "exported\r\n" + first + edited + "\r\n" + third);

    // The last card, which has no line end: the edit keeps none either.
    VCardContact three(cards.at(2).entry, AmicorVCard::contactUri(path, cards.at(2).key), cards.at(2).key);
    // The card is found by its key "3" in the file as it is now: the place it had when the cards
    // were split is 8 bytes too early after the edit above.
    QVERIFY(three.setPropertyValue(AbstractContact::VCardProperty, QByteArray("BEGIN:VCARD\nFN:3\nEND:VCARD")));
    QCOMPARE(CardFiles::read(path), "exported\r\n" + first + edited + "\r\nBEGIN:VCARD\nFN:3\nEND:VCARD");

    // A card the file no longer holds is not written anywhere.
    VCardContact gone(cards.at(1).entry, AmicorVCard::contactUri(path, QStringLiteral("Nobody")), QStringLiteral("Nobody"));
    // The entry is that of a real card, but the key alone picks what to replace, and no card has
    // the key "Nobody".
    QVERIFY(!gone.setPropertyValue(AbstractContact::VCardProperty, edited));
}

void VCardContactTest::readFollowsNoLink_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");

    // What becomes of in/sub (holding card.vcf "In") between two reads of its card.
    QTest::newRow("kept") << "" << "In";
    QTest::newRow("renamed out of the tree") << "rename" << "-";
    QTest::newRow("swapped for a link out of the tree") << "link out" << "-";
    // The link leads to the very card read before, yet the answer is "-": what counts is where the
    // file really lies, not whether the content is the same.
    QTest::newRow("swapped for a link out to the folder renamed out") << "rename, link back" << "-";
    // A link as such is no reason to refuse. The target is still below the vCard folder, so its
    // card is read.
    QTest::newRow("swapped for a link inside the tree") << "link in" << "Inside";
    QTest::newRow("card swapped for a link out of the tree") << "card link" << "-";
}

void VCardContactTest::readFollowsNoLink()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);

    // The row's tag becomes a folder name, "link in" style spaces turned to hyphens, so every row
    // starts from folders no other row has changed.
    const QString base = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString folder = m_folder + QLatin1String("/links/") + base;
    const QString sub = folder + QLatin1String("/in/sub");
    const QString outside = m_data.filePath(QLatin1String("outside/") + base);
    QVERIFY(CardFiles::write(sub + QLatin1String("/card.vcf"), vcard("FN:In\r\n")));
    QVERIFY(CardFiles::write(folder + QLatin1String("/other/card.vcf"), vcard("FN:Inside\r\n")));
    QVERIFY(CardFiles::write(outside + QLatin1String("/card.vcf"), vcard("FN:Outside\r\n")));
    // Made from a summary, so the card has to come from the file. The first read, while all is in
    // place, shows that a later "-" is due to the change.
    const VCardContact contact = summaryContactOf(sub + QLatin1String("/card.vcf"));
    QCOMPARE(readName(contact), QStringLiteral("In"));

    QDir dir;
    // Beside the vCard folder, not in it: a folder renamed to this path has left the tree. The row
    // "kept" matches none of the branches below and changes nothing.
    const QString away = m_data.filePath(QLatin1String("away-") + base);
    if (change == QLatin1String("rename")) {
        QVERIFY(dir.rename(sub, away));
    } else if (change == QLatin1String("link out")) {
        // QFile::link() does not replace what already exists under the link's name, so the folder
        // has to go first.
        QVERIFY(QDir(sub).removeRecursively());
        QVERIFY(QFile::link(outside, sub));
    } else if (change == QLatin1String("rename, link back")) {
        QVERIFY(dir.rename(sub, away));
        QVERIFY(QFile::link(away, sub));
    } else if (change == QLatin1String("link in")) {
        QVERIFY(QDir(sub).removeRecursively());
        QVERIFY(QFile::link(folder + QLatin1String("/other"), sub));
    } else if (change == QLatin1String("card link")) {
        QVERIFY(QFile::remove(sub + QLatin1String("/card.vcf")));
        QVERIFY(QFile::link(outside + QLatin1String("/card.vcf"), sub + QLatin1String("/card.vcf")));
    }
    QCOMPARE(readName(contact), expected);
    // The card's text follows the same rule as its entry: there is none when the card may not be
    // read.
    QCOMPARE(contact.propertyValue(AbstractContact::VCardTextProperty).isValid(), expected != QLatin1String("-"));
}

void VCardContactTest::readOnManyThreads()
{
    // Files of one card beside a file of several, whose cards are told apart by their
    // keys: read on several threads at once, each contact reads its own card.
    QList<AbstractContact::Ptr> contacts;
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        // The files are spread over three folders by i % 3, four in each, so threads meet both in
        // the same folder and in different ones.
        const QString name = QStringLiteral("Single %1").arg(i);
        const QString path = m_folder + QStringLiteral("/threads/%1/card-%2.vcf").arg(i % 3).arg(i);
        QVERIFY(CardFiles::write(path, vcard("FN:" + name.toUtf8() + "\r\n")));
        contacts.append(AbstractContact::Ptr(new VCardContact(VCardSummary(), AmicorVCard::contactUri(path))));
        names.append(name);
    }
    const QByteArray several = vcard("FN:First\r\n") + vcard("FN:Second\r\nUID:second\r\n") + vcard("FN:Third\r\n");
    const QString export_ = m_folder + QLatin1String("/threads/export.vcf");
    QVERIFY(CardFiles::write(export_, several));
    const QList<VCardFile::Card> cards = VCardFile::cards(several).value_or(QList<VCardFile::Card>());
    QCOMPARE(cards.size(), 3);
    for (const VCardFile::Card &card : cards) {
        // contacts and names grow together: the name at an index is what the contact at that index
        // must read. The keys of the three cards are empty, "second" and "Third".
        contacts.append(AbstractContact::Ptr(new VCardContact(VCardSummary(), AmicorVCard::contactUri(export_, card.key), card.key)));
        names.append(card.entry.formattedName());
    }

    // Each thread keeps the first round that read otherwise.
    constexpr int threads = 6;
    // Sized before the first thread starts and never resized after that. Each thread writes only
    // the slot with its own number, which is why no lock is needed.
    QList<QStringList> wrong(threads);
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&contacts, &names, &wrong, t] {
            // A thread stops after its first wrong round, which keeps that round for the message.
            // Without errors, 6 threads read 15 contacts 40 times each, 3600 reads in all.
            for (int round = 0; round < 40 && wrong.at(t).isEmpty(); ++round) {
                QStringList read;
                for (const AbstractContact::Ptr &contact : std::as_const(contacts))
                    read.append(readName(*contact));
                if (read != names)
                    wrong[t] = read;
            }
        });
    }
    // All threads are joined before the results are looked at. A check that returned earlier would
    // destroy running std::thread objects, which ends the process, and the lists they refer to.
    for (std::thread &reader : readers)
        reader.join();
    for (const QStringList &read : std::as_const(wrong))
        QVERIFY2(read.isEmpty(), qPrintable(read.join(QLatin1String(", "))));
}

void VCardContactTest::readFileOfSeveralAgain_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // What the file of three cards holds when the card with the UID "second" is read again.
    const QByteArray first = vcard("FN:First\r\n");
    const QByteArray third = vcard("FN:Third\r\n");
    QTest::newRow("unchanged") << first + vcard("FN:Second\r\nUID:second\r\n") + third << "Second";
    // "Secund" has as many bytes as "Second", so the file size alone can't tell that the content
    // changed.
    QTest::newRow("edited, same size") << first + vcard("FN:Secund\r\nUID:second\r\n") + third << "Secund";
    // The card moves from second to third place and must be found by its UID, not by its position.
    QTest::newRow("reordered") << first + third + vcard("FN:Second\r\nUID:second\r\n") << "Second";
    // Another card now stands in the second place. It must not be taken for the one that is gone.
    QTest::newRow("removed") << first + vcard("FN:Fourth\r\nUID:fourth\r\n") + third << "-";
}

void VCardContactTest::readFileOfSeveralAgain()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    // Read once for each of its cards, the file is parsed once while it stays the same:
    // a change in between is read, however small.
    const QString path = m_folder + QLatin1String("/again/") + QString::fromLatin1(QTest::currentDataTag()) + QLatin1String(".vcf");
    // Starts the same for every row; the row's content replaces it only after both cards were
    // read.
    QVERIFY(CardFiles::write(path, vcard("FN:First\r\n") + vcard("FN:Second\r\nUID:second\r\n") + vcard("FN:Third\r\n")));
    const VCardContact first = summaryContactOf(path);
    const VCardContact second = summaryContactOf(path, QStringLiteral("second"));
    QCOMPARE(readName(first), QStringLiteral("First"));
    QCOMPARE(readName(second), QStringLiteral("Second"));

    QVERIFY(CardFiles::write(path, content));
    // The contacts are the same objects as before the write, so a result kept from the earlier
    // read would show here. Each row leaves "First" as the first card, so the other contact must
    // read it every time.
    QCOMPARE(readName(second), expected);
    QCOMPARE(readName(first), QStringLiteral("First"));
}

void VCardContactTest::readWhileFolderSwapped()
{
    // Another program swaps the card's folder for a link out of the tree and back while
    // cards are read: a read gives the card or nothing, never what the link leads to.
    const QString sub = m_folder + QLatin1String("/swapped/sub");
    const QString outside = m_data.filePath(QStringLiteral("swapped-outside"));
    const QString away = m_data.filePath(QStringLiteral("swapped-away"));
    QVERIFY(CardFiles::write(sub + QLatin1String("/card.vcf"), vcard("FN:In\r\n")));
    QVERIFY(CardFiles::write(outside + QLatin1String("/card.vcf"), vcard("FN:Outside\r\n")));
    const VCardContact contact = summaryContactOf(sub + QLatin1String("/card.vcf"));

    // The threads only count. The checks run on the main thread after the joins, since a Qt Test
    // macro that fails merely returns from the function it stands in, here the lambda.
    std::atomic<bool> done{false};
    std::atomic<int> followed{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const QString name = readName(contact);
                // "-" is allowed, as a read may fall into the moment when the folder is away or a
                // link. Any other name means that the link was followed.
                if (name != QLatin1String("In") && name != QLatin1String("-"))
                    ++followed;
            }
        });
    }
    std::thread swapper([&] {
        const QByteArray subPath = QFile::encodeName(sub);
        // The flag is looked at only between full rounds, so the loop ends with the real folder
        // back in its place.
        while (!done) {
            // Renamed out, a link to elsewhere in its place; then back as it was.
            if (::rename(subPath.constData(), QFile::encodeName(away).constData()) != 0)
                break;
            // The link is removed before the folder returns, because a directory can't be renamed
            // onto a symbolic link. If the link could not be made, the folder is still moved back
            // and then the loop ends.
            const bool linked = ::symlink(QFile::encodeName(outside).constData(), subPath.constData()) == 0;
            if (linked)
                ::unlink(subPath.constData());
            if (::rename(QFile::encodeName(away).constData(), subPath.constData()) != 0 || !linked)
                break;
        }
    });
    for (std::thread &reader : readers)
        reader.join();
    // Set only after the readers are done, so that swapping goes on during all their reads.
    // Without it the swapper would loop on and the join below would not return.
    done = true;
    swapper.join();
    QCOMPARE(followed.load(), 0);
    // isDir() follows links, so the second test is needed to know that the real folder is back. A
    // swapper that broke off in mid-round would otherwise pass unnoticed.
    QVERIFY2(QFileInfo(sub).isDir() && !QFileInfo(sub).isSymLink(), "the swapper stopped half-way");
    QCOMPARE(readName(contact), QStringLiteral("In"));
}

// Runs with a QCoreApplication only: QImage needs no GUI application, so the test needs no
// display.
QTEST_GUILESS_MAIN(VCardContactTest)

#include "tst_vcardcontact.moc"
