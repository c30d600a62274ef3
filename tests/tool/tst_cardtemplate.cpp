// SPDX-License-Identifier: LGPL-2.1-or-later
// The card form of new and edit: what it reads, what it refuses, and what it keeps.
#include "cardtemplate.h"

#include <QtTest/QTest>

using namespace Amicor;

namespace
{
// The fixture carries parts that the form tests must see survive: an unknown X-PHONETIC property,
// a post office box and an extended address, an escaped line break in the note and upper-case TYPE
// values. It has no TITLE, so the form shows that field empty. editedFieldsOnly() searches the
// form for text that stems from this card, so a change to the e-mail address or its type here has
// to be repeated there.
const QByteArray s_card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Müller\r\nN:Müller;Ana;;;\r\nX-PHONETIC:ana\r\n"
                          "ADR;TYPE=HOME:PO 7;Hinterhaus;Hauptstraße 1;Berlin;;10115;Germany\r\n"
                          "EMAIL;TYPE=WORK:ana@example.org\r\nNOTE:two\\nlines\r\nEND:VCARD\r\n";
}

// The tests drive CardTemplate in both directions: write() turns a ContactCard into form text, and
// read() applies such text to a card or returns false with a message. Qt Test runs each slot as a
// test of its own, and a slot with a partner ending in _data runs once per row of that table.
// Cards are built inside each test, so no state passes from one to the next.
class CardTemplateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesWithTheLine_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown field") << QStringLiteral("Name: A\nColour: blue\n") << QStringLiteral("line 2: unknown field \"Colour\"");
        // Field names match whatever their case, so "name" repeats "Name"; the message quotes the
        // spelling of the second one.
        QTest::newRow("field twice") << QStringLiteral("Name: A\nname: B\n") << QStringLiteral("line 2: \"name\" is given twice");
        QTest::newRow("no colon") << QStringLiteral("Name: A\njust text\n") << QStringLiteral("line 2: expected \"Field: value\"");
        QTest::newRow("item without a list") << QStringLiteral("Name: A\n- x@y.org\n") << QStringLiteral("line 2: \"- x@y.org\" belongs under");
        QTest::newRow("no address") << QStringLiteral("Name: A\nEmails:\n  - not an address\n") << QStringLiteral("line 3: \"not an address\" is no e-mail");
        QTest::newRow("no number") << QStringLiteral("Name: A\nPhones: call me\n") << QStringLiteral("line 2: \"call me\" is no phone number");
        QTest::newRow("no date") << QStringLiteral("Name: A\nBirthday: 31.12.1985\n") << QStringLiteral("line 2: \"31.12.1985\" is no date");
        // A vCard address has seven components, but the form takes five, without the post office
        // box and the extended part. Here a|b|c|d|e|f gives six.
        QTest::newRow("six address parts") << QStringLiteral("Name: A\nAddresses:\n - a|b|c|d|e|f\n") << QStringLiteral("line 3: an address has five parts");
        QTest::newRow("a type that is no word") << QStringLiteral("Name: A\nPhones:\n  - 123 [cell, x.y]\n")
                                                << QStringLiteral("line 3: \"x.y\" is no type");
        // A name that is absent belongs to no line, so this message has no line number in front.
        QTest::newRow("no name") << QStringLiteral("Nickname: A\n") << QStringLiteral("the card needs a name");
    }
    void refusesWithTheLine()
    {
        QFETCH(QString, form);
        QFETCH(QString, error);
        ContactCard card;
        QString why;
        QVERIFY(!CardTemplate::read(form, &card, &why));
        // Comparing the start alone leaves the messages free to go on with a hint after the
        // expected text.
        QVERIFY2(why.startsWith(error), qPrintable(why));
        // The rows hold a good field before or beside the fault, mostly "Name: A". A reader that
        // set fields as it went would have modified the card by the time it refused, so this holds
        // read() to all or nothing.
        QVERIFY(!card.isModified());
    }

    void unchangedFormChangesNothing()
    {
        ContactCard card = ContactCard::fromVCard(s_card);
        QString error;
        // The argument is evaluated before read() starts, so the form is complete before the same
        // card is handed over for changing.
        QVERIFY(CardTemplate::read(CardTemplate::write(card), &card, &error));
        QVERIFY2(!card.isModified(), qPrintable(error));
        // Comparing bytes goes further than isModified(): property order, upper-case types and the
        // unknown property must all come back as they were.
        QCOMPARE(card.toVCard(), s_card);
    }

    void editedFieldsOnly()
    {
        ContactCard card = ContactCard::fromVCard(s_card);
        QString form = CardTemplate::write(card);
        // Both replacements depend on the exact layout that write() produces. If it changed,
        // replace() would find nothing and raise no error; the checks on the title and the e-mail
        // count below would then fail.
        form.replace(QStringLiteral("Title:\n"), QStringLiteral("Title: Engineer\n"));
        form.replace(QStringLiteral("ana@example.org [work]"), QStringLiteral("ana@example.org [work, pref]\n  - ana@home.example"));
        QString error;
        QVERIFY2(CardTemplate::read(form, &card, &error), qPrintable(error));
        QCOMPARE(card.title(), QStringLiteral("Engineer"));
        QCOMPARE(card.emails().size(), 2);
        QCOMPARE(card.emails().constFirst().types, (QStringList{QStringLiteral("work"), QStringLiteral("pref")}));
        // The address the form showed unchanged keeps the parts it doesn't show.
        QCOMPARE(card.addresses().constFirst().postOfficeBox, QStringLiteral("PO 7"));
        QCOMPARE(card.addresses().constFirst().extended, QStringLiteral("Hinterhaus"));
        QCOMPARE(card.note(), QStringLiteral("two\nlines"));
        const QByteArray written = card.toVCard();
        QVERIFY(written.contains("X-PHONETIC:ana\r\n"));
        // HOME in upper case, as in the fixture, shows that editing other fields leaves the
        // address property as it was.
        QVERIFY(written.contains("ADR;TYPE=HOME:PO 7;Hinterhaus;"));
    }

    // Found by fuzzing: notes that one line would not give back.
    // Found by fuzzing: a value that ends like a list of types.
    void valuesEndingInBracketsReadBack()
    {
        ContactCard card;
        card.setFormattedName(QStringLiteral("A"));
        // The first number has no types, so its own "[ext]" comes last and could be read back as a
        // type of "+49 30 1". The second has a real type as well, so the two brackets must be told
        // apart.
        card.setPhoneNumbers({{QStringLiteral("+49 30 1 [ext]"), {}}, {QStringLiteral("+49 30 2 [ext]"), {QStringLiteral("work")}}});
        ContactCard again;
        QString error;
        QVERIFY2(CardTemplate::read(CardTemplate::write(card), &again, &error), qPrintable(error));
        QCOMPARE(again.phoneNumbers(), card.phoneNumbers());
    }

    // Blanks at either end, a lone block mark, a hash at the start of a line and empty lines are
    // all places where a line-based form could lose or reinterpret text.
    void notesReadBackAsWritten_data()
    {
        QTest::addColumn<QString>("note");
        QTest::newRow("leading blank") << QStringLiteral("  indented");
        QTest::newRow("trailing blank") << QStringLiteral("text ");
        QTest::newRow("only the block mark") << QStringLiteral("|");
        QTest::newRow("blank line inside") << QStringLiteral("first\n\nsecond");
        QTest::newRow("hash inside") << QStringLiteral("call\n# not a comment");
        QTest::newRow("ends in a colon and a blank") << QStringLiteral("e: nP: ");
        QTest::newRow("a line of blanks at the end") << QStringLiteral("x\n ");
    }
    void notesReadBackAsWritten()
    {
        QFETCH(QString, note);
        ContactCard card;
        // Without a name read() would refuse the form, and the note would never be compared.
        card.setFormattedName(QStringLiteral("A"));
        card.setNote(note);
        // Reading into a fresh card means that the note can come from nowhere but the form text.
        ContactCard again;
        QString error;
        QVERIFY2(CardTemplate::read(CardTemplate::write(card), &again, &error), qPrintable(error));
        QCOMPARE(again.note(), note);
    }
};

// Runs the class with a QCoreApplication, so no display is needed. The moc include has to follow
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_GUILESS_MAIN(CardTemplateTest)
#include "tst_cardtemplate.moc"
