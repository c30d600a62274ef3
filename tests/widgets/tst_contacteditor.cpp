// SPDX-License-Identifier: LGPL-2.1-or-later
// The contact editor over an in-memory source: what it writes back, and what it keeps.
#include <contactcard.h>
#include <contacteditordialog.h>
#include <personmanager.h>
#include <personpluginmanager.h>

#include <fakedatasource.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

using namespace Amicor;

namespace
{
// Opens the contact editor dialog on a fake in-memory source with one contact, Ada, and checks
// what saving does to her card or adds as a new one. Tests reach the dialog's controls by
// accessible name through field() and addRow(), change them, call save() or accept(), and then
// parse the card found in the contact or in the source's addedContacts. The source is installed
// once by initTestCase() and shared; init() gives it a new contact, an empty list of additions and
// permission to accept edits before each test.
const QString adaUri = QStringLiteral("fake:/ada");

// What no editor field shows, in the forms cards carry it: each line must survive an edit.
const QList<QByteArray> untouchedLines = {
    "X-SOCIALPROFILE;TYPE=mastodon;X-USER=ada:https://example.social/@ada",
    "item1.X-ABLABEL:_$!<Anniversary>!$_",
    "CATEGORIES:friends,math",
    "NICKNAME:Countess",
    "TEL;TYPE=work,voice:+44 20 7946 0002",
};

// The order of lines and the CRLF ends matter: an unedited contact is compared with these bytes as
// they stand, and edited ones are searched for whole lines between two CRLFs.
QByteArray adaCard()
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ada-1\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\n";
    for (const QByteArray &line : untouchedLines)
        card += line + "\r\n";
    return card + "EMAIL;TYPE=home:ada@example.org\r\nNOTE:First programmer\r\nEND:VCARD\r\n";
}

// The name has to match in full, which keeps "E-mail address", the editor of one row, apart from
// "E-mail addresses", the list around it. Asking for QWidget finds such a list; null means no
// match.
template<typename Edit>
Edit *field(ContactEditorDialog &dialog, const char *accessibleName)
{
    for (Edit *edit : dialog.findChildren<Edit *>()) {
        if (edit->accessibleName() == QLatin1String(accessibleName))
            return edit;
    }
    return nullptr;
}

// The list of e-mail addresses or numbers named \a accessibleName gains a row: its value editor.
QLineEdit *addRow(ContactEditorDialog &dialog, const char *accessibleName)
{
    QWidget *list = field<QWidget>(dialog, accessibleName);
    list->findChild<QToolButton *>(QStringLiteral("addButton"))->click();
    // click() runs the button's slot at once, so the new row exists by now; its editor comes last
    // because children are listed in the order they were added.
    return list->findChildren<QLineEdit *>().constLast();
}
} // namespace

class ContactEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        m_source = new FakeDataSource(QStringLiteral("fake"));
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), m_source}});
    }

    void init()
    {
        // The Ptr made below holds the contact; m_ada just lets a test look at what was written or
        // make it read-only.
        m_ada = new FakeContact({{AbstractContact::NameProperty, QStringLiteral("Ada Lovelace")},
                                 {AbstractContact::VCardProperty, adaCard()}});
        m_source->initialContacts = {{adaUri, AbstractContact::Ptr(m_ada)}};
        m_source->addedContacts.clear();
        // refusedSaveKeepsTheDialogOpen() turns this off, and the source outlives the test.
        m_source->acceptEdits = true;
        m_monitor = m_source->allContactsMonitor();
    }
    void cleanup() { m_monitor.reset(); }

    void editKeepsWhatItDoesNotShow()
    {
        ContactEditorDialog editor;
        QVERIFY(editor.setContact(adaUri));
        QCOMPARE(field<QLineEdit>(editor, "Name")->text(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(field<QLineEdit>(editor, "E-mail address")->text(), QStringLiteral("ada@example.org"));

        field<QLineEdit>(editor, "Name")->setText(QStringLiteral("Augusta Ada King"));
        addRow(editor, "E-mail addresses")->setText(QStringLiteral("ada@work.example"));
        field<QLineEdit>(editor, "City")->setText(QStringLiteral("London"));
        QVERIFY(editor.save());

        const QByteArray written = m_ada->propertyValue(AbstractContact::VCardProperty).toByteArray();
        for (const QByteArray &line : untouchedLines)
            QVERIFY2(written.contains(QByteArray("\r\n" + line + "\r\n")), line.constData());
        const ContactCard card = ContactCard::fromVCard(written);
        QCOMPARE(card.formattedName(), QStringLiteral("Augusta Ada King"));
        // Only the full name was typed: the family name is taken from its last word and replaces
        // Lovelace.
        QCOMPARE(card.familyName(), QStringLiteral("King"));
        QCOMPARE(card.uid(), QStringLiteral("ada-1"));
        QCOMPARE(card.emails().size(), 2);
        // The address that stayed keeps its type.
        QCOMPARE(card.emails().constFirst(), (ContactCardValue{QStringLiteral("ada@example.org"), {QStringLiteral("home")}}));
        // Ada's card came without an address, so the city alone has to create one.
        QCOMPARE(card.addresses().value(0).locality, QStringLiteral("London"));
        QCOMPARE(card.note(), QStringLiteral("First programmer"));
    }

    void unchangedCardIsNotWritten()
    {
        ContactEditorDialog editor;
        QVERIFY(editor.setContact(adaUri));
        m_ada->readOnly = true; // a write would fail the save
        QVERIFY(editor.save());
        QCOMPARE(m_ada->propertyValue(AbstractContact::VCardProperty).toByteArray(), adaCard());
        // Reading the card and writing it out again without edits gives the same bytes.
        QCOMPARE(editor.card().toVCard(), adaCard());
    }

    void newContactGoesToTheSource()
    {
        ContactEditorDialog editor;
        // Without setContact() the dialog stands for a new contact, which has no URI yet.
        QVERIFY(editor.contactUri().isEmpty());
        field<QLineEdit>(editor, "Name")->setText(QStringLiteral("Bea Lindqvist"));
        addRow(editor, "Phone numbers")->setText(QStringLiteral("+46 8 123 456"));
        QTemporaryDir dir;
        const QString photo = dir.filePath(QStringLiteral("bea.png"));
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(photo));
        QVERIFY(editor.setPhotoFile(photo));
        // A file that can't be read must leave the earlier photo in place; the size check at the
        // end depends on it.
        QVERIFY(!editor.setPhotoFile(dir.filePath(QStringLiteral("missing.png"))));
        QVERIFY(editor.save());

        QCOMPARE(m_source->addedContacts.size(), 1);
        const ContactCard card = ContactCard::fromVCard(m_source->addedContacts.constFirst().value(AbstractContact::VCardProperty).toByteArray());
        QCOMPARE(card.formattedName(), QStringLiteral("Bea Lindqvist"));
        QCOMPARE(card.phoneNumbers().value(0).text, QStringLiteral("+46 8 123 456"));
        QCOMPARE(card.photo().size(), QSize(40, 40));
    }

    // The number's row "TEL;TYPE=work,voice": what the type controls write back.
    void typesRoundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("preferred");
        // Expected types, starting from work,voice: Mobile puts "cell" in the place of "work",
        // Other takes "work" out and puts nothing in, and the preferred box appends "pref" at the
        // end. "voice" stays throughout.
        QTest::addColumn<QStringList>("types");
        QTest::newRow("mobile chosen, voice kept") << QStringLiteral("Mobile") << false << QStringList{"cell", "voice"};
        QTest::newRow("other chosen") << QStringLiteral("Other") << false << QStringList{"voice"};
        QTest::newRow("preferred, last") << QStringLiteral("Work") << true << QStringList{"work", "voice", "pref"};
        QTest::newRow("choice undone") << QStringLiteral("Work") << false << QStringList{"work", "voice"};
    }
    void typesRoundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(bool, preferred);
        QFETCH(QStringList, types);
        ContactEditorDialog editor;
        QVERIFY(editor.setContact(adaUri));
        QWidget *numbers = field<QWidget>(editor, "Phone numbers");
        auto *kindBox = numbers->findChild<QComboBox *>();
        QCOMPARE(kindBox->currentText(), QStringLiteral("Work"));
        // The detour by Home makes the choice really change even where it ends on Work again, as
        // in "choice undone": the first kind must then come back in its old place, giving
        // work,voice.
        kindBox->setCurrentIndex(kindBox->findText(QStringLiteral("Home")));
        kindBox->setCurrentIndex(kindBox->findText(kind));
        numbers->findChild<QCheckBox *>()->setChecked(preferred);
        // A new address of the kind chosen, and the address that was there untouched.
        addRow(editor, "E-mail addresses")->setText(QStringLiteral("ada@work.example"));
        auto *emailKind = field<QWidget>(editor, "E-mail addresses")->findChildren<QComboBox *>().constLast();
        emailKind->setCurrentIndex(emailKind->findText(QStringLiteral("Work")));
        QVERIFY(editor.save());

        const QByteArray written = m_ada->propertyValue(AbstractContact::VCardProperty).toByteArray();
        const ContactCard card = ContactCard::fromVCard(written);
        QCOMPARE(card.phoneNumbers(), (QList<ContactCardValue>{{QStringLiteral("+44 20 7946 0002"), types}}));
        QCOMPARE(card.emails().value(1), (ContactCardValue{QStringLiteral("ada@work.example"), {QStringLiteral("work")}}));
        QVERIFY(written.contains("\r\nEMAIL;TYPE=home:ada@example.org\r\n"));
        // The original line must survive when the choice was undone and be gone in the other three
        // cases.
        QCOMPARE(written.contains("\r\nTEL;TYPE=work,voice:+44 20 7946 0002\r\n"), (types == QStringList{"work", "voice"}));
    }

    void refusedSaveKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepting");
        QTest::newRow("the source refuses") << QStringLiteral("Cleo") << false;
        // The source would accept this one, so the refusal has to come from the editor itself.
        QTest::newRow("nothing to save: no name, address or number") << QString() << true;
    }
    void refusedSaveKeepsTheDialogOpen()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepting);
        m_source->acceptEdits = accepting;
        ContactEditorDialog editor;
        // Shown first, since the error label counts as visible only inside a visible dialog, and a
        // closed dialog is told by isVisible().
        editor.show();
        field<QLineEdit>(editor, "Name")->setText(name);
        editor.accept();
        QVERIFY(editor.isVisible());
        QVERIFY(!editor.errorString().isEmpty());
        auto *error = editor.findChild<QLabel *>(QStringLiteral("errorLabel"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), editor.errorString());
    }

    void unknownContactIsRefused()
    {
        ContactEditorDialog editor;
        QTest::ignoreMessage(QtWarningMsg, "cannot edit the contact \"fake:/nobody\"");
        QVERIFY(!editor.setContact(QStringLiteral("fake:/nobody")));
        // The failed call leaves the dialog without a contact to write to.
        QVERIFY(editor.contactUri().isEmpty());
    }

private:
    QTemporaryDir m_dir;
    FakeDataSource *m_source = nullptr;
    FakeContact *m_ada = nullptr;
    QSharedPointer<AllContactsMonitor> m_monitor;
};

QTEST_MAIN(ContactEditorTest)
#include "tst_contacteditor.moc"
