// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML types that show a person whole, edit its cards and find duplicates, made by
// the engine from the module in the build tree over the vCard source.

#include "qmltestsupport.h"

#include <apartstore.h>
#include <contactcard.h>
#include <personmanager.h>

#include <QtCore/QJsonValue>

#include <QtTest/QTest>

using namespace QmlTest;

// Writes vCard files into the card folder, creates org.vantor.people objects from short QML texts
// and checks their properties, model rows and invokable methods from C++. The header string is put
// before each QML text, so a test supplies just the object it needs. The tests share one engine,
// one persons model and the card files. For that reason, a test that merges contacts or rewrites a
// card puts the first state back at its end. Changes reach the QML objects through the event loop,
// hence the QTRY checks after a merge or a file write.
static const QByteArray header = "import QtQml\nimport org.vantor.people 1.0\n";

// A card with something of every kind, and lines no editor shows: a group, an
// unknown property with parameters, a folded line.
static const QByteArray richCard = "BEGIN:VCARD\r\n"
                                   "VERSION:3.0\r\n"
                                   "UID:rich-1\r\n"
                                   "FN:Hedy Lamarr\r\n"
                                   "N:Lamarr;Hedy;;;\r\n"
                                   "EMAIL;TYPE=INTERNET,WORK:hedy@example.org\r\n"
                                   "TEL;TYPE=HOME,VOICE:+1 310 555 0100\r\n"
                                   "ADR;TYPE=WORK:;;1 Studio Way;Los Angeles;CA;90028;USA\r\n"
                                   "ORG:MGM\r\n"
                                   "TITLE:Inventor\r\n"
                                   "BDAY:--1109\r\n"
                                   "NOTE:Frequency hopping\r\n"
                                   "item1.X-ABLABEL:Patent\r\n"
                                   "X-SECRET-COMMUNICATION;X-NUMBER=2292387:Spread spectrum for torpedo guid\r\n"
                                   " ance\r\n"
                                   "END:VCARD\r\n";

// Qt Test runs the slots in the order they are declared, so the duplicate search sees the five
// cards before the merge test touches them.
class QmlContactsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Cards left from an earlier run would change the person count and the duplicate groups
        // expected below.
        QVERIFY(clearFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QVERIFY(writeFile(cardFolder() + QStringLiteral("/hedy.vcf"), richCard));
        QVERIFY(writeCard(QStringLiteral("george.vcf"), {"George Antheil", {"george@example.org"}, {}, {}}));
        // The same address as in george.vcf under a differently written name: the e-mail rule can
        // pair the two, the name rule can't.
        QVERIFY(writeCard(QStringLiteral("georg.vcf"), {"G. Antheil", {"george@example.org"}, {}, {}}));
        // The two Fischers have no e-mail address, so a rule can pair them by their names alone.
        QVERIFY(writeCard(QStringLiteral("tom.vcf"), {"Tom Fischer", {}, {}, {}}));
        QVERIFY(writeCard(QStringLiteral("thomas.vcf"), {"Thomas Fischer", {}, {}, {}}));
        m_persons.reset(create(m_engine, header + "PersonsModel {}"));
        QVERIFY(m_persons);
        // Nothing is merged yet, so the five cards make five persons.
        QTRY_COMPARE(qobject_cast<QAbstractItemModel *>(m_persons.get())->rowCount(), 5);
    }

    // The rules decide: by name nobody matches, by e-mail the two Antheils do, by nickname
    // Tom and Thomas Fischer.
    void duplicatesByTheRulesChosen_data()
    {
        // The rule is a piece of QML text that goes into the document, so the engine itself
        // resolves the enum value.
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<int>("groups");
        QTest::newRow("name") << QByteArray("Duplicates.NameRule") << 0;
        QTest::newRow("e-mail") << QByteArray("Duplicates.EmailRule") << 1;
        QTest::newRow("similar name") << QByteArray("Duplicates.SimilarNameRule") << 0;
        QTest::newRow("nickname") << QByteArray("Duplicates.NicknameRule") << 1;
    }
    void duplicatesByTheRulesChosen()
    {
        QFETCH(QByteArray, rules);
        QFETCH(int, groups);
        const std::unique_ptr<QObject> duplicates(create(m_engine, header + "Duplicates { rules: " + rules + " }"));
        QVERIFY(duplicates);
        // The model is a C++ object of this test, so it is handed over as a property and can't be
        // part of the QML text as the rule is.
        duplicates->setProperty("model", QVariant::fromValue(m_persons.get()));
        QVERIFY(QMetaObject::invokeMethod(duplicates.get(), "search"));
        // The search must still be running when the call returns. Without this check, the wait
        // that follows would also pass for a search that never began.
        QVERIFY(duplicates->property("running").toBool());
        QTRY_VERIFY(!duplicates->property("running").toBool());
        QCOMPARE(duplicates->property("count").toInt(), groups);
        // A failed search could show 0 groups as well; the empty error string tells "none found"
        // from that.
        QCOMPARE(duplicates->property("errorString").toString(), QString());
    }

    void everyFieldKind_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<QVariant>("value");
        const auto value = [](const QString &text, const QStringList &types) {
            return QVariantList{QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("types"), types}}};
        };
        QTest::newRow("name") << QByteArray("name") << QVariant(QStringLiteral("Hedy Lamarr"));
        // The card says TYPE=INTERNET,WORK, but the role gives just "work": INTERNET is dropped
        // and the rest is in lower case.
        QTest::newRow("e-mail with its types") << QByteArray("emails") << QVariant(value(QStringLiteral("hedy@example.org"), {QStringLiteral("work")}));
        QTest::newRow("phone with its types") << QByteArray("phoneNumbers") << QVariant(value(QStringLiteral("+1 310 555 0100"), {QStringLiteral("home"), QStringLiteral("voice")}));
        // The card holds street, city, region, postal code and country in that order; on the one
        // line, the postal code moves before the city.
        QTest::newRow("address on one line") << QByteArray("addresses") << QVariant(value(QStringLiteral("1 Studio Way, 90028 Los Angeles, CA, USA"), {QStringLiteral("work")}));
        QTest::newRow("organisation") << QByteArray("organization") << QVariant(QStringLiteral("MGM"));
        QTest::newRow("title") << QByteArray("title") << QVariant(QStringLiteral("Inventor"));
        // The card has "--1109", a month and a day. The year 2000 is there because a QDate needs
        // one, and the format leaves it out. The month's name follows the locale of the run.
        QTest::newRow("birthday without a year") << QByteArray("birthday") << QVariant(QLocale().toString(QDate(2000, 11, 9), QStringLiteral("MMMM d")));
        QTest::newRow("note") << QByteArray("note") << QVariant(QStringLiteral("Frequency hopping"));
        QTest::newRow("source") << QByteArray("source") << QVariant(QStringLiteral("vcard"));
        QTest::newRow("file") << QByteArray("file") << QVariant(cardFolder() + QStringLiteral("/hedy.vcf"));
        QTest::newRow("editable") << QByteArray("editable") << QVariant(true);
    }
    void everyFieldKind()
    {
        QFETCH(QByteArray, role);
        QFETCH(QVariant, value);
        const std::unique_ptr<QObject> contacts(create(m_engine, header + "PersonContacts { personUri: \"" + hedyUri().toUtf8() + "\" }"));
        QVERIFY(contacts);
        const auto *model = qobject_cast<QAbstractItemModel *>(contacts.get());
        // Hedy's card belongs to no merged person here, so her contact URI serves as the person
        // URI and gives a single row.
        QCOMPARE(model->rowCount(), 1);
        const QVariant shown = model->index(0, 0).data(model->roleNames().key(role));
        // Compared as JSON, since a list of strings and a list of variants with the same content
        // become the same array there.
        QCOMPARE(shown.toJsonValue(), value.toJsonValue());
    }

    // A merge moves the person followed, and its rows; an unmerge takes a row away.
    void followsMergesAndEdits()
    {
        const std::unique_ptr<QObject> contacts(create(m_engine, header + "PersonContacts { personUri: \"" + hedyUri().toUtf8() + "\" }"));
        QVERIFY(contacts);
        const QString george = QStringLiteral("vcard:/") + cardFolder() + QStringLiteral("/george.vcf");
        // The object was opened with Hedy's contact URI; the merge gives the person a new URI,
        // which the object must take over by itself.
        const QString person = PersonManager::instance()->mergeContacts({hedyUri(), george});
        QVERIFY(!person.isEmpty());
        QTRY_COMPARE(contacts->property("personUri").toString(), person);
        QTRY_COMPARE(contacts->property("count").toInt(), 2);

        QVERIFY(writeCard(QStringLiteral("george.vcf"), {"George Antheil", {"george@ballet.example"}, {}, {}}));
        const auto *model = qobject_cast<QAbstractItemModel *>(contacts.get());
        // The row is looked up again at each call, because the order of rows isn't assumed. A
        // missing row or an empty list ends as an empty string, so the QTRY check simply tries
        // again.
        const auto georgeEmail = [model, george] {
            const QModelIndex row = match(model, "contactUri", george);
            return row.data(model->roleNames().key("emails")).toList().value(0).toMap().value(QStringLiteral("text")).toString();
        };
        QTRY_COMPARE(georgeEmail(), QStringLiteral("george@ballet.example"));

        // From the person page: "not the same person" is remembered, then the contact taken out.
        const int hedyRow = match(model, "contactUri", hedyUri()).row();
        const int georgeRow = match(model, "contactUri", george).row();
        bool done = false;
        // Has to come before the unmerge: it takes two rows, and afterwards George's row is gone.
        QVERIFY(QMetaObject::invokeMethod(contacts.get(), "markApart", Q_RETURN_ARG(bool, done), Q_ARG(int, georgeRow), Q_ARG(int, hedyRow)));
        QVERIFY(done);
        QVERIFY(Amicor::ApartStore::instance()->isApart(hedyUri(), george));
        QVERIFY(QMetaObject::invokeMethod(contacts.get(), "unmerge", Q_RETURN_ARG(bool, done), Q_ARG(int, georgeRow)));
        QVERIFY(done);
        QTRY_COMPARE(contacts->property("count").toInt(), 1);
        // One row is left, so both arguments name the same contact, which can't be apart from
        // itself. As done was true until now, the false must come from this call.
        QVERIFY(QMetaObject::invokeMethod(contacts.get(), "markApart", Q_RETURN_ARG(bool, done), Q_ARG(int, 0), Q_ARG(int, 0)));
        QVERIFY(!done);
        QString why;
        QVERIFY(QMetaObject::invokeMethod(contacts.get(), "errorString", Q_RETURN_ARG(QString, why)));
        QVERIFY(!why.isEmpty());
        // Takes the mark back, so that the two contacts aren't held apart for the tests that
        // follow.
        QVERIFY(Amicor::ApartStore::instance()->unmarkApart(hedyUri(), {george}));
        QCOMPARE(contacts->property("name").toString(), QStringLiteral("Hedy Lamarr"));
        QVERIFY(writeCard(QStringLiteral("george.vcf"), {"George Antheil", {"george@example.org"}, {}, {}}));
    }

    // Saving without a change writes the card as it was; a change rewrites only its line.
    void editingKeepsTheRestOfTheCard()
    {
        const std::unique_ptr<QObject> editor(create(m_engine, header + "ContactEditor { contactUri: \"" + hedyUri().toUtf8() + "\" }"));
        QVERIFY(editor);
        QCOMPARE(editor->property("note").toString(), QStringLiteral("Frequency hopping"));
        QCOMPARE(editor->property("emails").toStringList(), QStringList{QStringLiteral("hedy@example.org")});
        bool saved = false;
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "save", Q_RETURN_ARG(bool, saved)));
        QVERIFY(saved);
        // Byte for byte, with the group, the unknown property, the fold and the CRLF line ends.
        QCOMPARE(readFile(cardFolder() + QStringLiteral("/hedy.vcf")), richCard);

        editor->setProperty("note", QStringLiteral("Spread spectrum"));
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "save", Q_RETURN_ARG(bool, saved)));
        QVERIFY(saved);
        // The expected card is the first one with a single replacement, so a change to any other
        // byte fails the comparison.
        QByteArray expected = richCard;
        expected.replace("NOTE:Frequency hopping", "NOTE:Spread spectrum");
        QCOMPARE(readFile(cardFolder() + QStringLiteral("/hedy.vcf")), expected);

        // A photo from a file is held in the card.
        const QString photo = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/hedy.png");
        QVERIFY(picture(QSize(32, 32), Qt::darkCyan).save(photo));
        editor->setProperty("photoFile", QUrl::fromLocalFile(photo));
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "save", Q_RETURN_ARG(bool, saved)));
        QVERIFY(saved);
        const QByteArray withPhoto = readFile(cardFolder() + QStringLiteral("/hedy.vcf"));
        QVERIFY(withPhoto.contains("PHOTO"));
        // With its line end, so the note must be exactly as saved before the photo came in.
        QVERIFY(withPhoto.contains("NOTE:Spread spectrum\r\n"));
        QVERIFY(writeFile(cardFolder() + QStringLiteral("/hedy.vcf"), richCard));
    }

    // The number "TEL;TYPE=HOME,VOICE" given a kind and a preference as the app's editor does.
    void typesRoundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("preferred");
        QTest::addColumn<QStringList>("types");
        // The kind takes the place of "home", while "voice", which is no kind, stays: home, voice
        // becomes cell, voice.
        QTest::newRow("mobile, voice kept") << QStringLiteral("cell") << false << QStringList{"cell", "voice"};
        // An empty kind removes "home" and puts nothing in its place.
        QTest::newRow("other") << QString() << false << QStringList{"voice"};
        QTest::newRow("preferred, last") << QStringLiteral("home") << true << QStringList{"home", "voice", "pref"};
        QTest::newRow("untouched") << QStringLiteral("home") << false << QStringList{"home", "voice"};
    }
    void typesRoundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(bool, preferred);
        QFETCH(QStringList, types);
        const QString file = cardFolder() + QStringLiteral("/hedy.vcf");
        // Each row starts from the same card, with the types home and voice.
        QVERIFY(writeFile(file, richCard));
        // The QML function assigns the result of typesWithKind to the property inside the engine.
        // The list has one entry because the card has one number.
        const std::unique_ptr<QObject> editor(create(m_engine, header + "ContactEditor { contactUri: \"" + hedyUri().toUtf8() + "\"\n"
                                                         "function setKind(kind, preferred) {\n"
                                                         "    phoneNumberTypes = [typesWithKind(phoneNumberTypes[0], kind, preferred)];\n"
                                                         "} }"));
        QVERIFY(editor);
        const auto shownTypes = [&editor] { return editor->property("phoneNumberTypes").toList().value(0).toStringList(); };
        // The card as written, once the source has read it again.
        QTRY_VERIFY((QMetaObject::invokeMethod(editor.get(), "revert"), shownTypes() == QStringList{"home", "voice"}));
        QString shownKind;
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "kindOf", Q_RETURN_ARG(QString, shownKind), Q_ARG(QStringList, shownTypes())));
        QCOMPARE(shownKind, QStringLiteral("home"));

        // Parameters without a type in a QML function are QVariant to invokeMethod, so the
        // arguments must be passed as such.
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "setKind", Q_ARG(QVariant, kind), Q_ARG(QVariant, preferred)));
        QCOMPARE(shownTypes(), types);
        bool saved = false;
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "save", Q_RETURN_ARG(bool, saved)));
        QVERIFY(saved);
        const QByteArray written = readFile(file);
        // The file is parsed anew, apart from the editor, so the types must really have been
        // written and in this order.
        QCOMPARE(Amicor::ContactCard::fromVCard(written).phoneNumbers(),
                 (QList<Amicor::ContactCardValue>{{QStringLiteral("+1 310 555 0100"), types}}));
        // Whatever the number, the address keeps its line.
        QVERIFY(written.contains("\r\nEMAIL;TYPE=INTERNET,WORK:hedy@example.org\r\n"));
        // This row sets the kind and preference the number already has, so the save must not alter
        // a byte.
        if (QTest::currentDataTag() == QByteArray("untouched"))
            QCOMPARE(written, richCard);
        QVERIFY(writeFile(file, richCard));
    }

    void editorRefusesWhatNoSourceTakes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        // Two spaces: a name of nothing but blanks counts as no name.
        QTest::newRow("no name") << QStringLiteral("formattedName") << QVariant(QStringLiteral("  "));
        // The file exists and can be read, so the refusal has to come from its content.
        QTest::newRow("a photo that is no image") << QStringLiteral("photoFile") << QVariant(QUrl::fromLocalFile(cardFolder() + QStringLiteral("/hedy.vcf")));
    }
    void editorRefusesWhatNoSourceTakes()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        const std::unique_ptr<QObject> editor(create(m_engine, header + "ContactEditor { contactUri: \"" + hedyUri().toUtf8() + "\" }"));
        QVERIFY(editor);
        editor->setProperty(qPrintable(field), value);
        // Must stand before the save. It also demands the warning: the test fails if the message
        // doesn't come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ContactEditor: not saved")));
        // Starts as true, so that the false checked below can only come from save().
        bool saved = true;
        QVERIFY(QMetaObject::invokeMethod(editor.get(), "save", Q_RETURN_ARG(bool, saved)));
        QVERIFY(!saved);
        QVERIFY(!editor->property("errorString").toString().isEmpty());
        QCOMPARE(readFile(cardFolder() + QStringLiteral("/hedy.vcf")), richCard);
    }

private:
    // Returns the first row whose role has exactly this value. With no match, the index is
    // invalid: its row is -1 and its data empty.
    static QModelIndex match(const QAbstractItemModel *model, const QByteArray &role, const QString &value)
    {
        const QModelIndexList found = model->match(model->index(0, 0), model->roleNames().key(role), value, 1, Qt::MatchExactly);
        return found.value(0);
    }
    // A contact's URI is the prefix and the path of its file; the tests also use it as the person
    // URI while the card is unmerged.
    static QString hedyUri() { return QStringLiteral("vcard:/") + cardFolder() + QStringLiteral("/hedy.vcf"); }

    // Declared before m_persons, so that the model is destroyed first and the engine that made it
    // outlives it.
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_persons;
};

QTEST_MAIN(QmlContactsTest)
#include "tst_qmlcontacts.moc"
