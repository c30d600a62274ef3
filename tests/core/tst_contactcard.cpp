// SPDX-License-Identifier: LGPL-2.1-or-later
#include <contactcard.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include "testimages.h"

using namespace Amicor;

namespace
{
// An address book's card with what editors don't show: a group with its label, X- and
// unknown properties, parameters, a folded line.
const QByteArray s_rich = "BEGIN:VCARD\r\n"
                          "VERSION:3.0\r\n"
                          "PRODID:-//Example//Phone 1.0//EN\r\n"
                          "UID:rich-1\r\n"
                          "FN:Anna Müller\r\n"
                          "N:Müller;Anna;Maria;Dr.;\r\n"
                          "item1.EMAIL;TYPE=INTERNET,WORK:anna@work.example\r\n"
                          "item1.X-ABLabel:Büro\r\n"
                          "EMAIL;TYPE=HOME,pref:anna@home.example\r\n"
                          "TEL;TYPE=CELL:+49 170 5550001\r\n"
                          "TEL;TYPE=WORK,VOICE:030 1234567\r\n"
                          "ADR;TYPE=HOME:;;Hauptstr. 1;Berlin;;10115;Germany\r\n"
                          "ORG:Beispiel GmbH;Einkauf\r\n"
                          "TITLE:Leiterin\r\n"
                          "NOTE:Erste Zeile\\nzweite\\, mit Komma\r\n"
                          "BDAY:1950-01-31\r\n"
                          "X-SOCIALPROFILE;TYPE=twitter:https://example.org/anna\r\n"
                          "CATEGORIES:Familie,Freunde\r\n"
                          "X-LONG:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n"
                          " bbbbbbbbbbbbbbbbbbbbbb\r\n"
                          "END:VCARD\r\n";

// A 2.1 card writes its types as bare parameters (CELL, PREF) with no TYPE= before them, and its
// names as quoted-printable bytes: M=C3=BCller is Müller in UTF-8.
const QByteArray s_v21 = "BEGIN:VCARD\r\n"
                         "VERSION:2.1\r\n"
                         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
                         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller\r\n"
                         "TEL;CELL;PREF:0170 5550001\r\n"
                         "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Jogi;1;;;;;;;;;;;;;\r\n"
                         "END:VCARD\r\n";

// Two things are read differently here than in the 3.0 card: the preference is a parameter of its
// own, PREF=1, and the birthday has no year. 29 February is the hardest such day, as it exists in
// leap years only.
const QByteArray s_v40 = "BEGIN:VCARD\r\n"
                         "VERSION:4.0\r\n"
                         "FN:Kai Wolf\r\n"
                         "EMAIL;PREF=1:kai@example.org\r\n"
                         "BDAY:--0229\r\n"
                         "X-CUSTOM;X-PARAM=1:keep me\r\n"
                         "END:VCARD\r\n";

QList<QByteArray> linesOf(const QByteArray &card)
{
    // Splitting at LF leaves the CR on each line, so a changed line end counts as a lost line. A
    // folded line yields two entries, and its continuation, which starts with a blank, is looked
    // for on its own.
    QList<QByteArray> lines = card.split('\n');
    // A card ends with a line end, which leaves an empty piece after the last split.
    lines.removeAll(QByteArray());
    return lines;
}

// The lines of \a before that don't start with one of \a changed are all in \a after, in order.
bool keepsOtherLines(const QByteArray &before, const QByteArray &after, const QList<QByteArray> &changed)
{
    const QList<QByteArray> afterLines = linesOf(after);
    qsizetype at = 0;
    for (const QByteArray &line : linesOf(before)) {
        // The prefixes are matched from the start of the line and by case. "EMAIL" therefore does
        // not cover "item1.EMAIL", and "N:" does not cover "NOTE:".
        const bool edited = std::any_of(changed.cbegin(), changed.cend(), [&](const QByteArray &prefix) { return line.startsWith(prefix); });
        if (edited)
            continue;
        // The search goes on from the last match, so a line that has moved up before its
        // predecessor is reported as lost. Lines that are new in the edited card are passed over.
        at = afterLines.indexOf(line, at);
        if (at < 0) {
            qWarning() << "lost" << line;
            return false;
        }
        // Steps past the match, so that two equal lines need two counterparts.
        ++at;
    }
    return true;
}
} // namespace

// The cards above are read, edited and written, and the text is compared as well as the values. A
// card that comes back with the right fields but without its unknown lines has still lost the
// user's data.
class TestContactCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unchangedCardsComeBackByteForByte_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::newRow("3.0 with groups and X- properties") << s_rich;
        QTest::newRow("2.1 quoted-printable") << s_v21;
        QTest::newRow("4.0") << s_v40;
        // The other cards end their lines with CRLF. This one must keep its bare LF instead of
        // being brought into line.
        QTest::newRow("LF line ends") << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Lf Only\nEND:VCARD\n");
    }
    void unchangedCardsComeBackByteForByte()
    {
        QFETCH(QByteArray, card);
        ContactCard parsed = ContactCard::fromVCard(card);
        QVERIFY(!parsed.isNull());
        // Compares bytes, not fields: order, folding, parameter case and line ends must all come
        // back.
        QCOMPARE(parsed.toVCard(), card);
        // Setting a field to the value it has changes nothing either.
        parsed.setFormattedName(parsed.formattedName());
        // The setter has to compare before it marks the card as modified.
        QVERIFY(!parsed.isModified());
        QCOMPARE(parsed.toVCard(), card);
    }

    void readsEveryField()
    {
        const ContactCard card = ContactCard::fromVCard(s_rich);
        QCOMPARE(card.version(), QStringLiteral("3.0"));
        QCOMPARE(card.uid(), QStringLiteral("rich-1"));
        QCOMPARE(card.formattedName(), QStringLiteral("Anna Müller"));
        QCOMPARE(card.givenName(), QStringLiteral("Anna"));
        QCOMPARE(card.familyName(), QStringLiteral("Müller"));
        const QList<ContactCardValue> emails = card.emails();
        QCOMPARE(emails.size(), 2);
        // The values come in the order of the card, and the group prefix "item1." does not hide
        // the property.
        QCOMPARE(emails.at(0).text, QStringLiteral("anna@work.example"));
        // TYPE=INTERNET,WORK gives just "work": INTERNET is left out, and the rest is in lower
        // case.
        QCOMPARE(emails.at(0).types, QStringList{QStringLiteral("work")});
        // The preference is reported as one more type, in the place where the card has it.
        QCOMPARE(emails.at(1).types, (QStringList{QStringLiteral("home"), QStringLiteral("pref")}));
        const QList<ContactCardValue> phones = card.phoneNumbers();
        QCOMPARE(phones.size(), 2);
        QCOMPARE(phones.at(0).text, QStringLiteral("+49 170 5550001"));
        QCOMPARE(phones.at(0).types, QStringList{QStringLiteral("cell")});
        QCOMPARE(phones.at(1).types, (QStringList{QStringLiteral("work"), QStringLiteral("voice")}));
        QCOMPARE(card.addresses().size(), 1);
        const ContactCardAddress address = card.addresses().constFirst();
        QCOMPARE(address.street, QStringLiteral("Hauptstr. 1"));
        QCOMPARE(address.locality, QStringLiteral("Berlin"));
        QCOMPARE(address.postalCode, QStringLiteral("10115"));
        QCOMPARE(address.types, QStringList{QStringLiteral("home")});
        // The parts that are empty in the card, such as the region, leave no stray comma or blank
        // behind.
        QCOMPARE(address.formatted(), QStringLiteral("Hauptstr. 1, 10115 Berlin, Germany"));
        // ORG is "Beispiel GmbH;Einkauf". Only the part before the first semicolon is the
        // organization.
        QCOMPARE(card.organization(), QStringLiteral("Beispiel GmbH"));
        QCOMPARE(card.title(), QStringLiteral("Leiterin"));
        // The escapes are resolved: \n becomes a line break and \, a plain comma.
        QCOMPARE(card.note(), QStringLiteral("Erste Zeile\nzweite, mit Komma"));
        QCOMPARE(card.birthday(), QDate(1950, 1, 31));
        QVERIFY(card.birthdayHasYear());

        const ContactCard old = ContactCard::fromVCard(s_v21);
        QCOMPARE(old.formattedName(), QStringLiteral("Jörg Müller"));
        // The bare CELL and PREF give the same list that TYPE=CELL,PREF would.
        QCOMPARE(old.phoneNumbers().constFirst().types, (QStringList{QStringLiteral("cell"), QStringLiteral("pref")}));

        const ContactCard four = ContactCard::fromVCard(s_v40);
        // PREF=1 is turned into the type "pref", so callers need not know the version of the card.
        QCOMPARE(four.emails().constFirst().types, QStringList{QStringLiteral("pref")});
        // A birthday without a year is given the year 2000. That is a leap year, so 29 February
        // stays a valid QDate. birthdayHasYear() tells it from a real birthday in 2000.
        QCOMPARE(four.birthday(), QDate(2000, 2, 29));
        QVERIFY(!four.birthdayHasYear());
    }

    void editsKeepEverythingElse_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("field");
        // The starts of the lines that the edit may rewrite or drop. The lines that match none of
        // them must survive as they are.
        QTest::addColumn<QList<QByteArray>>("changed");
        QTest::newRow("name") << s_rich << "name" << QList<QByteArray>{"FN:", "N:"};
        QTest::newRow("emails") << s_rich << "emails" << QList<QByteArray>{"item1.EMAIL", "EMAIL"};
        QTest::newRow("phones") << s_rich << "phones" << QList<QByteArray>{"TEL"};
        QTest::newRow("address") << s_rich << "address" << QList<QByteArray>{"ADR"};
        QTest::newRow("note") << s_rich << "note" << QList<QByteArray>{"NOTE"};
        QTest::newRow("organization") << s_rich << "organization" << QList<QByteArray>{"ORG", "TITLE"};
        // No line may change here: the photo is new, so its lines come in addition to the old
        // ones.
        QTest::newRow("photo") << s_rich << "photo" << QList<QByteArray>{};
        // The names of the 2.1 card carry parameters, so their prefixes end in a semicolon where
        // those of the 3.0 card end in a colon.
        QTest::newRow("2.1 name") << s_v21 << "name" << QList<QByteArray>{"N;", "FN;"};
        QTest::newRow("2.1 phones") << s_v21 << "phones" << QList<QByteArray>{"TEL"};
        QTest::newRow("4.0 emails") << s_v40 << "emails" << QList<QByteArray>{"EMAIL"};
        QTest::newRow("4.0 birthday") << s_v40 << "birthday" << QList<QByteArray>{"BDAY"};
    }
    void editsKeepEverythingElse()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, field);
        QFETCH(QList<QByteArray>, changed);
        ContactCard edited = ContactCard::fromVCard(card);
        const QByteArray png = plainPng(4, 3, Qt::red);
        if (field == QLatin1String("name")) {
            edited.setFormattedName(QStringLiteral("Änne Groß-Müller"));
            edited.setGivenName(QStringLiteral("Änne"));
            edited.setFamilyName(QStringLiteral("Groß-Müller"));
        } else if (field == QLatin1String("emails")) {
            // One address replaces two, so the old line with the group must go as well as the
            // plain one.
            edited.setEmails({{QStringLiteral("new@example.org"), {QStringLiteral("work"), QStringLiteral("pref")}}});
        } else if (field == QLatin1String("phones")) {
            // The second number has no type at all, and its list must still be empty when it is
            // read back.
            edited.setPhoneNumbers({{QStringLiteral("+49 30 999"), {QStringLiteral("home")}}, {QStringLiteral("0171 1"), {}}});
        } else if (field == QLatin1String("address")) {
            ContactCardAddress address;
            // A semicolon separates the parts of ADR. Unescaped, "Hinterhaus" would slip into the
            // next part.
            address.street = QStringLiteral("Weg 2; Hinterhaus");
            address.locality = QStringLiteral("Köln");
            address.types = {QStringLiteral("work")};
            edited.setAddresses({address});
        } else if (field == QLatin1String("note")) {
            // Holds the four characters that need an escape in a text value: comma, line break,
            // semicolon and backslash.
            edited.setNote(QStringLiteral("Eine Zeile,\nnoch eine; und \\ das"));
        } else if (field == QLatin1String("organization")) {
            edited.setOrganization(QStringLiteral("Neue AG"));
            edited.setTitle(QStringLiteral("Chefin"));
        } else if (field == QLatin1String("photo")) {
            edited.setPhoto(png, QStringLiteral("image/png"));
        } else if (field == QLatin1String("birthday")) {
            edited.setBirthday(QDate(1980, 12, 24));
        }
        QVERIFY(edited.isModified());
        const QByteArray written = edited.toVCard();
        QVERIFY2(keepsOtherLines(card, written, changed), written.constData());

        // What was written reads back as it was set.
        const ContactCard reread = ContactCard::fromVCard(written);
        // Compared with the edited card rather than with fixed values, so the fields that were not
        // touched are checked in every row too.
        QCOMPARE(reread.version(), edited.version());
        QCOMPARE(reread.formattedName(), edited.formattedName());
        QCOMPARE(reread.givenName(), edited.givenName());
        QCOMPARE(reread.familyName(), edited.familyName());
        QCOMPARE(reread.emails(), edited.emails());
        QCOMPARE(reread.phoneNumbers(), edited.phoneNumbers());
        QCOMPARE(reread.addresses(), edited.addresses());
        QCOMPARE(reread.note(), edited.note());
        QCOMPARE(reread.organization(), edited.organization());
        QCOMPARE(reread.title(), edited.title());
        QCOMPARE(reread.birthday(), edited.birthday());
        // The picture is compared by its size, 4 by 3, which is what plainPng() was asked for.
        if (field == QLatin1String("photo"))
            QCOMPARE(reread.photo().size(), QSize(4, 3));
    }

    void newCardIsComplete()
    {
        // A card made from nothing, unlike one that failed to parse, can be filled and written.
        ContactCard card;
        card.setGivenName(QStringLiteral("Zoë"));
        card.setFamilyName(QStringLiteral("Kovač"));
        card.setEmails({{QStringLiteral("zoe@example.org"), {}}});
        const QByteArray written = card.toVCard();
        QVERIFY(written.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
        QVERIFY(written.endsWith("END:VCARD\r\n"));
        const ContactCard reread = ContactCard::fromVCard(written);
        // No UID was set, so the card has to supply one itself.
        QVERIFY(!reread.uid().isEmpty());
        // Nor was a formatted name. It is put together as given name, blank, family name.
        QCOMPARE(reread.formattedName(), QStringLiteral("Zoë Kovač"));
        QCOMPARE(reread.familyName(), QStringLiteral("Kovač"));
        QCOMPARE(reread.emails().constFirst().text, QStringLiteral("zoe@example.org"));
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a card") << QByteArray("hello\r\nworld\r\n");
        QTest::newRow("begin only") << QByteArray("BEGIN:VCARD\r\n");
    }
    void badInput()
    {
        QFETCH(QByteArray, text);
        ContactCard card = ContactCard::fromVCard(text);
        // A null card is allowed but not demanded, as "begin only" may be read either way. If the
        // card is null, setting a field must not bring it to life.
        if (card.isNull()) {
            card.setFormattedName(QStringLiteral("x"));
            QVERIFY(card.toVCard().isEmpty());
        }
        // Does not depend on the row: a null contact must not give a card either.
        QVERIFY(!ContactCard::fromContact(AbstractContact::Ptr()).toVCard().startsWith("BEGIN"));
    }

    void firstCardOfMany()
    {
        const QByteArray two = s_v40 + s_v21;
        ContactCard card = ContactCard::fromVCard(two);
        QCOMPARE(card.formattedName(), QStringLiteral("Kai Wolf"));
        // The first card comes back byte for byte, and nothing of the second one follows it.
        QCOMPARE(card.toVCard(), s_v40);
        card.setNote(QStringLiteral("n"));
        QVERIFY(!card.toVCard().contains("Jörg"));
    }

    void longLinesFoldWithoutSplittingCharacters()
    {
        ContactCard card = ContactCard::fromVCard(s_rich);
        // 40 times ü is 80 bytes in UTF-8, and the 50 x make it 130. The line must be folded
        // within the run of ü, where a cut that counts bytes alone could fall between the two
        // halves of a character.
        const QString note = QString(40, QChar(0x00FC)) + QString(50, QLatin1Char('x'));
        card.setNote(note);
        const QByteArray written = card.toVCard();
        // vCard lines hold at most 75 bytes without the line end. The CR is still on the line
        // after the split, hence 76.
        for (const QByteArray &line : written.split('\n'))
            QVERIFY2(line.size() <= 76, line.constData());
        QCOMPARE(ContactCard::fromVCard(written).note(), note);
    }

    // The kind and preference an editor shows and writes back, for the kinds it offers.
    void valueKinds_data()
    {
        // "types" is what the card has and "kinds" what the editor offers, in its order. "kind"
        // and "preferred" are what the editor should show, "newKind" and "newPreferred" what it
        // hands back, and "written" the types that should result.
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("preferred");
        QTest::addColumn<QString>("newKind");
        QTest::addColumn<bool>("newPreferred");
        QTest::addColumn<QStringList>("written");
        const QStringList phones{"cell", "home", "work"};
        const QStringList emails{"home", "work"};
        // "HOME" is found as "home" regardless of case. As neither kind nor preference changes,
        // the list is returned untouched, capitals included.
        QTest::newRow("unchanged keeps the card's order") << QStringList{"voice", "HOME", "pref"} << phones << "home" << true << "home" << true
                                                         << QStringList{"voice", "HOME", "pref"};
        // The order of the offered kinds decides, not that of the card: "cell" stands before
        // "home" in the phone list.
        QTest::newRow("the first kind offered wins") << QStringList{"home", "cell"} << phones << "cell" << false << "cell" << false
                                                     << QStringList{"home", "cell"};
        // "home" is taken out, "work" goes to the front, and "voice", which is no offered kind,
        // stays behind it.
        QTest::newRow("another kind first, the rest kept") << QStringList{"voice", "home"} << phones << "home" << false << "work" << false
                                                           << QStringList{"work", "voice"};
        // An empty kind stands for "other": "work" goes, and no new kind takes its place.
        QTest::newRow("other drops the kind") << QStringList{"work", "fax"} << phones << "work" << false << "" << false << QStringList{"fax"};
        QTest::newRow("preferred goes last") << QStringList{"home"} << phones << "home" << false << "home" << true
                                             << QStringList{"home", "pref"};
        // "PREF" is recognised and removed in capitals too. "internet" is not among the kinds for
        // emails, so the kind shown is empty.
        QTest::newRow("no longer preferred") << QStringList{"PREF", "internet"} << emails << "" << true << "" << false
                                             << QStringList{"internet"};
        // "cell" is not offered for emails, so the editor can't show it. It must not be lost when
        // another kind is chosen.
        QTest::newRow("a kind not offered is kept as a type") << QStringList{"cell"} << emails << "" << false << "home" << false
                                                              << QStringList{"home", "cell"};
    }
    void valueKinds()
    {
        QFETCH(QStringList, types);
        QFETCH(QStringList, kinds);
        QFETCH(QString, kind);
        QFETCH(bool, preferred);
        QFETCH(QString, newKind);
        QFETCH(bool, newPreferred);
        QFETCH(QStringList, written);
        const ContactCardValue value{QStringLiteral("x"), types};
        QCOMPARE(value.kind(kinds), kind);
        QCOMPARE(value.isPreferred(), preferred);
        QCOMPARE(value.typesWithKind(newKind, newPreferred, kinds), written);
    }
};

QTEST_GUILESS_MAIN(TestContactCard)
#include "tst_contactcard.moc"
