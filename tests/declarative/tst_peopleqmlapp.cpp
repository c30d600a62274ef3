// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML people app over a folder of cards, driven as a user drives it (keys, the
// functions its buttons call) and checked by its structure; the main window, the person
// page, the editor and the duplicates page are rendered to pictures for a person to look at.

#include "qmltestsupport.h"

#include <contactcard.h>
#include <personavatar.h>
#include <personmanager.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>
#include <QtNetwork/QTcpServer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace QmlTest;

namespace
{
// The braces hold the name, e-mail addresses, phone numbers, picture and further vCard lines.
// Ada's addresses and number stand in the raw lines because they need a TYPE, which the tests
// expect to see as home, work or mobile. Each line ends in CRLF, and the comma in the last one is
// escaped as vCard wants it; the editor test looks for that same line after saving.
const Card ada{"Ada Lovelace",
               {},
               {},
               picture(QSize(120, 160), QColor(0x3d, 0x7e, 0xa6)),
               "EMAIL;TYPE=INTERNET,HOME:ada@example.org\r\n"
               "EMAIL;TYPE=INTERNET,WORK:ada@analytical.example\r\n"
               "TEL;TYPE=CELL:+44 20 7946 0001\r\n"
               "ADR;TYPE=HOME:;;12 St James's Square;London;;SW1Y 4JH;United Kingdom\r\n"
               "ORG:Analytical Engine Society\r\n"
               "TITLE:Mathematician\r\n"
               "BDAY:1815-12-10\r\n"
               "NOTE:Wrote the first program.\r\n"
               "X-FAVOURITE-ENGINE;X-KIND=analytical:Difference\\, then Analytical\r\n"};
} // namespace

// Qt Test runs the slots in the order they are declared, and they share one window and one card
// folder, so the order matters. followsTheCardFolder() leaves Charles for followsMergesLive(), and
// editsAndCreatesContacts() leaves Mary for deletesAfterAsking(). A slot that changes the folder,
// the search or the page must put it back or leave what the next slot expects.
// speaksTheLocaleLanguage() counts on the first five cards as initTestCase() writes them.
class PeopleQmlAppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Cards left by an earlier run would show up as extra rows and upset the counts, so the
        // folder is emptied before the first card is written.
        QVERIFY(clearFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QVERIFY(writeCard(QStringLiteral("ada.vcf"), ada));
        QVERIFY(writeCard(QStringLiteral("grace.vcf"), {"Grace Hopper", {"grace@navy.example"}, {}, picture(QSize(160, 160), QColor(0xc0, 0x5a, 0x3c))}));
        QVERIFY(writeCard(QStringLiteral("alan.vcf"), {"Alan Turing", {}, {"+44 161 496 0000"}, {}}));
        // In a subfolder, so the list must look below the top folder, and in lower case, for the
        // check of the sort order.
        QVERIFY(writeCard(QStringLiteral("work/bob.vcf"), {"bob", {"bob@example.org"}, {}, {}}));
        QVERIFY(writeCard(QStringLiteral("zoe.vcf"), {"Zoë Müller", {"zoe@example.org"}, {}, picture(QSize(200, 120), QColor(0x6a, 0x9a, 0x3a))}));

        // As main.cpp does: the app's catalogue for the locale, and Qt's own.
        QVERIFY(m_translator.load(QLocale(), QStringLiteral("peopleqml"), QStringLiteral("_"), QStringLiteral(PEOPLEQML_TRANSLATIONS)));
        // Installed before the QML is loaded, so that texts are already translated when their
        // bindings are first evaluated.
        QCoreApplication::installTranslator(&m_translator);
        // Unlike the app's own catalogue, Qt's may be absent for the locale; then its texts stay
        // untranslated and the tests go on.
        if (m_qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&m_qtTranslator);

        m_engine.load(QUrl::fromLocalFile(QStringLiteral(PEOPLEQML_MAIN)));
        // load() returns nothing; a document that fails to load shows by leaving no root object.
        QCOMPARE(m_engine.rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        QVERIFY(m_window);
        // Key events, focus and grabWindow() need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_list = item("personList");
        QVERIFY(m_list);
    }

    void listsPersonsSortedByName()
    {
        // The rows arrive after the window does, so the comparison is retried. The place of "bob"
        // shows that case is ignored: sorted by character code, a lower-case b would come after
        // the Z of Zoë.
        QTRY_COMPARE(rowTexts(), (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("Alan Turing"), QStringLiteral("bob"),
                                              QStringLiteral("Grace Hopper"), QStringLiteral("Zoë Müller")}));
        QTRY_COMPARE(avatarStatus(row(0)), 1); // Image.Ready: Ada has a photo
        QVERIFY(avatarStatus(row(1)) != 1);    // Alan has none: his initials show
        // on a tile of the colour the desktop app gives his name.
        const QQuickItem *tile = row(1)->findChild<QQuickItem *>(QStringLiteral("picture"))->parentItem();
        QCOMPARE(tile->property("color").value<QColor>().name(), Amicor::PersonAvatar::colorOf(QStringLiteral("Alan Turing")).name());
        // Under the name, what tells persons apart: an address, else a number.
        QTRY_COMPARE(rowDetail(0), QStringLiteral("ada@example.org"));
        // Alan's card has no e-mail address, so his number takes the line.
        QCOMPARE(rowDetail(1), QStringLiteral("+44 161 496 0000"));
        QVERIFY(item("personCount")->property("text").toString().contains(QLatin1String("5")));
    }

    // Must run before any slot that moves the focus, since it checks where the focus is at start.
    void startsWithTheSearchFieldFocused()
    {
        QTRY_VERIFY(item("searchField")->hasActiveFocus());
    }

    void showsThePersonWhole()
    {
        // Row 0 is Ada in the sorted list. The name is waited for first; the fields after it are
        // then compared without a retry.
        select(0);
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QQuickItem *details = item("personDetails");
        // One line for each address, in the order of the card. Of the types, HOME and WORK are
        // shown and INTERNET is left out.
        QCOMPARE(fieldText(details, "fieldEmails"), QStringLiteral("ada@example.org (home)\nada@analytical.example (work)"));
        QCOMPARE(fieldText(details, "fieldPhones"), QStringLiteral("+44 20 7946 0001 (mobile)"));
        // The card has street, city, region, postal code and country in that order; the page puts
        // the postal code before the city and skips the empty parts.
        QCOMPARE(fieldText(details, "fieldAddresses"), QStringLiteral("12 St James's Square, SW1Y 4JH London, United Kingdom (home)"));
        QCOMPARE(fieldText(details, "fieldOrganization"), QStringLiteral("Mathematician, Analytical Engine Society"));
        // The expected text is formatted with the test's own locale, so the name of the month
        // matches whatever language the run uses.
        QCOMPARE(fieldText(details, "fieldBirthday"), QLocale().toString(QDate(1815, 12, 10), QStringLiteral("MMMM d, yyyy")));
        QCOMPARE(fieldText(details, "fieldNote"), QStringLiteral("Wrote the first program."));
        QCOMPARE(fieldText(details, "contactOrigin"), QStringLiteral("vcard · ") + cardFolder() + QStringLiteral("/ada.vcf"));
        QCOMPARE(m_window->findChild<QObject *>(QStringLiteral("personActions"))->property("count").toInt(), 3);
        // The photo loads in its own time. Without this wait the saved picture could show the page
        // without it.
        QTRY_COMPARE(avatarStatus(item("detailsAvatar")), 1);
        savePicture("peopleqml-person");
    }

    void searchFiltersTheList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("part of a name, other case") << QStringLiteral("LOVE") << QStringList{QStringLiteral("Ada Lovelace")};
        QTest::newRow("letters inside a name") << QStringLiteral("uri") << QStringList{QStringLiteral("Alan Turing")};
        // Matching drops the accent as well as the case: "mul" finds "Müller".
        QTest::newRow("without the accents") << QStringLiteral("mul") << QStringList{QStringLiteral("Zoë Müller")};
        QTest::newRow("part of an e-mail address") << QStringLiteral("navy") << QStringList{QStringLiteral("Grace Hopper")};
        // The card has "+44 161 496 0000"; the spaces must not count.
        QTest::newRow("a number as written otherwise") << QStringLiteral("+441614960000") << QStringList{QStringLiteral("Alan Turing")};
        QTest::newRow("nobody") << QStringLiteral("xyz") << QStringList();
    }
    void searchFiltersTheList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QObject *search = item("searchField");
        search->setProperty("text", text);
        QTRY_COMPARE(rowTexts(), shown);
        // The label for an empty list must show exactly when no row is left, so it is checked in
        // both directions.
        QTRY_COMPARE(item("emptyListLabel")->isVisible(), shown.isEmpty());
        // The rows share the window, so each ends with the search cleared and all five persons
        // back. The next row would otherwise start from a filtered list.
        QMetaObject::invokeMethod(search, "clear");
        QTRY_COMPARE(m_list->property("count").toInt(), 5);
    }

    // Typing filters, Down moves into the list and shows the person, Up/Down move,
    // Return moves to the person, Escape clears the search and returns to it.
    void worksFromTheKeyboard()
    {
        QQuickItem *search = item("searchField");
        // Earlier slots may have left the focus elsewhere, and the key events go to the item that
        // has it.
        search->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_G);
        QTest::keyClick(m_window, Qt::Key_R);
        QTRY_COMPARE(rowTexts(), QStringList{QStringLiteral("Grace Hopper")});
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(m_list->property("count").toInt(), 5);
        QCOMPARE(search->property("text").toString(), QString());

        // The first Down leaves the field and shows the first person; the next one moves on to
        // Alan.
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(m_list->hasActiveFocus());
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Alan Turing"));
        QTest::keyClick(m_window, Qt::Key_Up);
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QTest::keyClick(m_window, Qt::Key_Return);
        // Return must hand the focus over: the list loses it and the details have it.
        QTRY_VERIFY(!m_list->hasActiveFocus() && item("personDetails")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(search->hasActiveFocus());
    }

    // Card text is shown as typed, never as markup: a name that is an image tag must not
    // make the app fetch the image (a tracking pixel in a shared address book).
    void showsCardTextAsTyped()
    {
        // Two servers, so that a fetch asked for on purpose (control) can't be mistaken for one by
        // the app (tracker). New connections are counted, so even a request that is never answered
        // is noticed.
        QTcpServer tracker;
        QTcpServer control;
        // No port is given, so the system picks a free one, and serverPort() is known only after
        // listen().
        QVERIFY(tracker.listen(QHostAddress::LocalHost));
        QVERIFY(control.listen(QHostAddress::LocalHost));
        int requests = 0;
        connect(&tracker, &QTcpServer::newConnection, this, [&requests] { ++requests; });
        int controlRequests = 0;
        connect(&control, &QTcpServer::newConnection, this, [&controlRequests] { ++controlRequests; });

        const QByteArray markup = "<img src=\"http://127.0.0.1:" + QByteArray::number(tracker.serverPort()) + "/x.png\">";
        // The markup goes into the name and the note, and another tag into the organization, so
        // several texts of the page have a '<' to show.
        QVERIFY(writeCard(QStringLiteral("markup.vcf"), {markup, {}, {}, {}, "NOTE:" + markup + "\r\nORG:<b>bold</b>\r\n"}));
        QTRY_VERIFY(rowTexts().contains(QString::fromUtf8(markup)));
        // The row is looked up by its text, so the test need not know where a name starting with
        // '<' is sorted.
        select(rowTexts().indexOf(QString::fromUtf8(markup)));
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QString::fromUtf8(markup));
        QCOMPARE(fieldText(item("personDetails"), "fieldNote"), QString::fromUtf8(markup));
        // Renders a frame with the person shown, so the texts have been laid out and drawn before
        // the requests are counted.
        QVERIFY(!m_window->grabWindow().isNull());

        // Every text item showing card data is plain text.
        int shown = 0;
        for (QQuickItem *text : allItems(m_window->contentItem())) {
            if (text->inherits("QQuickText") && text->property("text").toString().contains(QLatin1Char('<'))) {
                QCOMPARE(text->property("textFormat").toInt(), 0); // Text.PlainText
                ++shown;
            }
        }
        // Guards the loop above: if no text with a '<' were found, it would pass without having
        // checked anything.
        QVERIFY2(shown >= 4, qPrintable(QString::number(shown)));

        // A rich text item in the same engine does fetch: so the tracker would have seen
        // the app's request, which was made before this one.
        const std::unique_ptr<QObject> rich(create(m_engine, "import QtQuick\nText { textFormat: Text.RichText; text: '<img src=\"http://127.0.0.1:"
                                                                 + QByteArray::number(control.serverPort()) + "/y.png\">' }"));
        QVERIFY(rich);
        // An object made from a component has no visual parent of its own; it takes part in the
        // window's scene only once it is placed under the content item.
        qobject_cast<QQuickItem *>(rich.get())->setParentItem(m_window->contentItem());
        // Waiting here also runs the event loop, which is what delivers a connection to the
        // tracker's counter. Comparing that counter first could miss one still pending.
        QTRY_VERIFY(controlRequests > 0);
        QCOMPARE(requests, 0);

        // The next slots expect the first five cards again, so the test waits until the list has
        // dropped this one.
        QVERIFY(QFile::remove(cardFolder() + QStringLiteral("/markup.vcf")));
        QTRY_COMPARE(m_list->property("count").toInt(), 5);
    }

    // No mail or phone handler on the offscreen platform: the window says so.
    void saysWhenAnActionFails()
    {
        select(0);
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QObject *actions = m_window->findChild<QObject *>(QStringLiteral("personActions"));
        // The actions are filled in after the person is chosen, so index 0 may be triggered only
        // once they are there.
        QTRY_COMPARE(actions->property("count").toInt(), 3);
        QVERIFY(QMetaObject::invokeMethod(actions, "triggerAction", Q_ARG(int, 0)));
        // Looked up as a plain QObject, not through item(): a popup is no QQuickItem, and item()
        // would give null.
        QTRY_VERIFY(m_window->findChild<QObject *>(QStringLiteral("messagePopup"))->property("visible").toBool());
        QVERIFY(!item("messageLabel")->property("text").toString().isEmpty());
        // Closed so that it doesn't stand over the window in the slots that follow.
        QMetaObject::invokeMethod(m_window->findChild<QObject *>(QStringLiteral("messagePopup")), "close");
    }

    void followsTheCardFolder()
    {
        QVERIFY(writeCard(QStringLiteral("charles.vcf"), {"Charles Babbage", {}, {}, {}}));
        // The count changes before the new delegates exist: wait for the rows themselves.
        QTRY_COMPARE(rowTexts(), (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("Alan Turing"), QStringLiteral("bob"),
                                              QStringLiteral("Charles Babbage"), QStringLiteral("Grace Hopper"), QStringLiteral("Zoë Müller")}));
        // This card is in a subfolder, so its removal has to be noticed there too. With Charles
        // added and bob gone, the count is five again.
        QVERIFY(QFile::remove(cardFolder() + QStringLiteral("/work/bob.vcf")));
        QTRY_COMPARE(rowTexts(), (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("Alan Turing"), QStringLiteral("Charles Babbage"),
                                              QStringLiteral("Grace Hopper"), QStringLiteral("Zoë Müller")}));
    }

    // The shown person follows a merge into another person, and back out of it.
    void followsMergesLive()
    {
        select(0);
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QObject *contacts = m_window->findChild<QObject *>(QStringLiteral("personContacts"));
        const QString ada = cardUri(QStringLiteral("ada.vcf"));
        const QString charles = cardUri(QStringLiteral("charles.vcf"));
        // Gives the uri of the merged person, empty on failure. The shown person must change over
        // to it without being selected again.
        const QString person = PersonManager::instance()->mergeContacts({ada, charles});
        QVERIFY(!person.isEmpty());
        QTRY_COMPARE(contacts->property("personUri").toString(), person);
        QTRY_COMPARE(contacts->property("count").toInt(), 2);
        // Once a person has more than one contact, the row's second line gains their number.
        QTRY_COMPARE(rowDetailOf(QStringLiteral("Ada Lovelace")), QStringLiteral("ada@example.org · 2 contacts"));

        // Taking Charles out leaves one contact, and the page must stay with Ada, not go with him.
        QVERIFY(PersonManager::instance()->unmergeContact(charles));
        QTRY_COMPARE(contacts->property("count").toInt(), 1);
        QCOMPARE(contacts->property("name").toString(), QStringLiteral("Ada Lovelace"));
    }

    // An edit through the editor reaches the card, keeps what the editor doesn't show,
    // and shows at once; a new contact lands in the folder's own/.
    void editsAndCreatesContacts()
    {
        select(0);
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        QVERIFY(QMetaObject::invokeMethod(m_window, "editContact", Q_ARG(QString, cardUri(QStringLiteral("ada.vcf")))));
        QObject *editor = nullptr;
        // The assignment inside the condition is meant: each retry looks again until the page is
        // up, and the pointer is then kept.
        QTRY_VERIFY((editor = onCurrentPage("contactEditor")));
        QCOMPARE(editor->property("organization").toString(), QStringLiteral("Analytical Engine Society"));
        // item() gives null until the page has made its field, so that is tested before the focus
        // is asked for.
        QTRY_VERIFY(item("nameField") && item("nameField")->hasActiveFocus());
        savePicture("peopleqml-editor");
        // The photo is chosen in a file dialog.
        QObject *photoDialog = onCurrentPage("photoDialog");
        QVERIFY(photoDialog);
        // The dialog is opened and closed with nothing chosen, so the photo plays no part in the
        // save below.
        QVERIFY(QMetaObject::invokeMethod(photoDialog, "open"));
        QTRY_VERIFY(photoDialog->property("visible").toBool());
        QVERIFY(QMetaObject::invokeMethod(photoDialog, "close"));
        editor->setProperty("organization", QStringLiteral("Royal Society"));
        bool saved = false;
        // Two separate checks: invokeMethod() says whether the function could be called, its
        // result whether the card was saved.
        QVERIFY(QMetaObject::invokeMethod(editor, "save", Q_RETURN_ARG(bool, saved)));
        QVERIFY(saved);
        // Read with no wait, so the file must be written by the time save() returns.
        const QByteArray written = readFile(cardFolder() + QStringLiteral("/ada.vcf"));
        QVERIFY(written.contains("ORG:Royal Society"));
        QVERIFY(written.contains("X-FAVOURITE-ENGINE;X-KIND=analytical:Difference\\, then Analytical\r\n"));
        QVERIFY(written.contains("NOTE:Wrote the first program.\r\n"));
        // The mobile number made a work number on the page, saved with its button.
        QObject *kind = visualItem(m_window->contentItem(), QStringLiteral("phoneFieldKind"));
        QVERIFY(kind);
        QCOMPARE(kind->property("currentText").toString(), QStringLiteral("Mobile"));
        const int work = 2;
        kind->setProperty("currentIndex", work);
        // Setting currentIndex from code doesn't emit activated, which a user's choice does, so
        // the signal is raised by hand for the page to take the change over.
        QVERIFY(QMetaObject::invokeMethod(kind, "activated", Q_ARG(int, work)));
        QVERIFY(QMetaObject::invokeMethod(item("saveButton"), "clicked"));
        // Reads the card back from the file: the number must be as it was and its type now work
        // alone.
        QTRY_COMPARE(Amicor::ContactCard::fromVCard(readFile(cardFolder() + QStringLiteral("/ada.vcf"))).phoneNumbers(),
                     (QList<Amicor::ContactCardValue>{{QStringLiteral("+44 20 7946 0001"), {QStringLiteral("work")}}}));
        // The button saves and leaves the page, where the direct call to save() above left it
        // open. A depth of 1 means that just the main page is on the stack.
        QTRY_COMPARE(item("pages")->property("depth").toInt(), 1);
        QTRY_COMPARE(fieldText(item("personDetails"), "fieldOrganization"), QStringLiteral("Mathematician, Royal Society"));

        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY((editor = onCurrentPage("contactEditor")));
        // An empty uri tells the editor that it is making a new contact, not changing one.
        QCOMPARE(editor->property("contactUri").toString(), QString());
        editor->setProperty("formattedName", QStringLiteral("Mary Somerville"));
        editor->setProperty("emails", QStringList{QStringLiteral("mary@example.org")});
        QVERIFY(QMetaObject::invokeMethod(editor, "save", Q_RETURN_ARG(bool, saved)));
        QVERIFY(saved);
        QTRY_VERIFY(rowTexts().contains(QStringLiteral("Mary Somerville")));
        // The name of the new file isn't known to the test, so it takes the first file found in
        // the folder.
        QDirIterator own(cardFolder() + QStringLiteral("/own"), QDir::Files);
        QVERIFY(own.hasNext());
        QVERIFY(readFile(own.next()).contains("mary@example.org"));
        // The card is saved already; Cancel merely closes the page here.
        QVERIFY(QMetaObject::invokeMethod(item("cancelButton"), "clicked"));
        QTRY_COMPARE(item("pages")->property("depth").toInt(), 1);
    }

    // Delete asks first; its Yes deletes the card.
    void deletesAfterAsking()
    {
        // Needs the card made by editsAndCreatesContacts(). Its row depends on the other names, so
        // it is looked up.
        const int mary = rowTexts().indexOf(QStringLiteral("Mary Somerville"));
        QVERIFY(mary >= 0);
        select(mary);
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Mary Somerville"));
        // With the focus in the search field, Delete would be a key for editing text. The list
        // must have it for the key to mean the person.
        m_list->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Delete);
        QObject *dialog = m_window->findChild<QObject *>(QStringLiteral("deleteDialog"));
        QTRY_VERIFY(dialog->property("visible").toBool());
        // While the question is open nothing may be deleted yet.
        QVERIFY(rowTexts().contains(QStringLiteral("Mary Somerville")));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QTRY_VERIFY(!rowTexts().contains(QStringLiteral("Mary Somerville")));
        QVERIFY(QDir(cardFolder() + QStringLiteral("/own")).isEmpty(QDir::Files));
    }

    // Two "Ana Müller" of different addresses: by name they are one group; "Not the same
    // person" on a card stores the mark and the group goes; two "Ben Ode" merge.
    void mergesAndTellsApartOnTheDuplicatesPage()
    {
        // The two Anas share nothing but the name, and so do the two Bens below: one has an
        // address, the other a number. Each pair therefore starts as two separate rows.
        QVERIFY(writeCard(QStringLiteral("ana1.vcf"), {"Ana Müller", {"ana@home.example"}, {}, {}}));
        QVERIFY(writeCard(QStringLiteral("ana2.vcf"), {"Ana Müller", {"ana@work.example"}, {"+49 30 1234567"}, {}}));
        QVERIFY(writeCard(QStringLiteral("ben1.vcf"), {"Ben Ode", {"ben@example.org"}, {}, {}}));
        QVERIFY(writeCard(QStringLiteral("ben2.vcf"), {"Ben Ode", {}, {"+44 20 7946 0999"}, {}}));
        QTRY_COMPARE(rowTexts().count(QStringLiteral("Ana Müller")), 2);
        QTRY_COMPARE(rowTexts().count(QStringLiteral("Ben Ode")), 2);

        QTest::keyClick(m_window, Qt::Key_D, Qt::ControlModifier);
        QObject *duplicates = nullptr;
        QTRY_VERIFY((duplicates = onCurrentPage("duplicates")));
        QTRY_COMPARE(duplicates->property("count").toInt(), 2);
        // Groups can be counted while the search still runs; the details below are read once it is
        // done, so that they don't change in between.
        QTRY_VERIFY(!duplicates->property("running").toBool());
        // The object is itself the list model, one row per group, so the test reads it directly.
        // Ana's group comes first, Ben's second.
        const QModelIndex first = qobject_cast<QAbstractItemModel *>(duplicates)->index(0, 0);
        QCOMPARE(first.data(Qt::UserRole + 1).toStringList(), QStringList{QStringLiteral("Ana Müller")});
        // The second role lists the group's cards as maps. Card 1 is ana2.vcf, the one with a
        // number, which is the card marked below.
        const QVariantList cards = first.data(Qt::UserRole + 2).toList();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(1).toMap().value(QStringLiteral("email")).toString(), QStringLiteral("ana@work.example"));
        QCOMPARE(cards.at(1).toMap().value(QStringLiteral("phoneNumber")).toString(), QStringLiteral("+49 30 1234567"));
        QVERIFY(cards.at(1).toMap().value(QStringLiteral("file")).toString().endsWith(QLatin1String("/ana2.vcf")));
        QVERIFY(!cards.at(1).toMap().value(QStringLiteral("reasons")).toStringList().isEmpty());
        // The model can be ready before its delegates are; without the wait the picture might show
        // an empty page.
        QTRY_VERIFY(!items(m_window->contentItem(), QStringLiteral("cardName")).isEmpty());
        savePicture("peopleqml-duplicates");

        bool done = false;
        // The arguments are the group and the card within it: group 0, card 1.
        QVERIFY(QMetaObject::invokeMethod(duplicates, "markCardApart", Q_RETURN_ARG(bool, done), Q_ARG(int, 0), Q_ARG(int, 1)));
        QVERIFY(done);
        // With Ana's group gone Ben's moves up from 1 to 0, which is why merge() below is again
        // given 0. Merging before the count has changed would hit the wrong group.
        QTRY_COMPARE(duplicates->property("count").toInt(), 1);
        QTRY_VERIFY(!duplicates->property("running").toBool());
        QVERIFY(QMetaObject::invokeMethod(duplicates, "merge", Q_RETURN_ARG(bool, done), Q_ARG(int, 0)));
        QVERIFY(done);
        QTRY_COMPARE(rowTexts().count(QStringLiteral("Ben Ode")), 1);
        QTRY_COMPARE(duplicates->property("count").toInt(), 0);
        // Marking cards apart removes their group, not the cards: both Anas stay in the list while
        // the Bens are now one row.
        QCOMPARE(rowTexts().count(QStringLiteral("Ana Müller")), 2);

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(item("pages")->property("depth").toInt(), 1);
        QTRY_VERIFY(item("searchField")->hasActiveFocus());
        select(0);
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
        // Saved at the end of the slot, so the main window is shown with all the cards the run has
        // gathered.
        savePicture("peopleqml");
    }

    // Run alone under a German locale (tst_peopleqmlapp_de): the app speaks German, and
    // its pages are rendered for a person to look at, as the English run renders them.
    void speaksTheLocaleLanguage()
    {
        if (QLocale().language() != QLocale::German)
            QSKIP("for the German run");
        QCOMPARE(item("searchField")->property("placeholderText").toString(), QStringLiteral("Nach Name, E-Mail oder Nummer suchen"));
        // Five are the cards of initTestCase() alone. After the other slots the number would
        // differ, so this one depends on being run by itself.
        QTRY_COMPARE(item("personCount")->property("text").toString(), QStringLiteral("5 Personen"));
        item("searchField")->setProperty("text", QStringLiteral("xyz"));
        QTRY_COMPARE(item("emptyListLabel")->property("text").toString(), QStringLiteral("Niemand passt"));
        QMetaObject::invokeMethod(item("searchField"), "clear");
        QTRY_COMPARE(m_list->property("count").toInt(), 5);

        select(0);
        QTRY_COMPARE(fieldText(item("personDetails"), "fieldEmails"), QStringLiteral("ada@example.org (privat)\nada@analytical.example (dienstlich)"));
        QCOMPARE(fieldText(item("personDetails"), "fieldBirthday"), QStringLiteral("10. Dezember 1815"));
        // The actions plug-in's texts come through the module's catalogue.
        const auto *actions = qobject_cast<QAbstractItemModel *>(m_window->findChild<QObject *>(QStringLiteral("personActions")));
        QTRY_COMPARE(actions->rowCount(), 3);
        QCOMPARE(actions->index(0, 0).data().toString(), QStringLiteral("E-Mail schreiben"));
        QTRY_COMPARE(avatarStatus(item("detailsAvatar")), 1);
        savePicture("peopleqml-person");

        QVERIFY(QMetaObject::invokeMethod(m_window, "editContact", Q_ARG(QString, cardUri(QStringLiteral("ada.vcf")))));
        QTRY_VERIFY(onCurrentPage("contactEditor"));
        QTRY_VERIFY(item("nameField") && item("nameField")->hasActiveFocus());
        savePicture("peopleqml-editor");
        QVERIFY(QMetaObject::invokeMethod(item("cancelButton"), "clicked"));
        QTRY_COMPARE(item("pages")->property("depth").toInt(), 1);

        // Run alone, this slot has no duplicates to show, so it writes one pair itself. The page
        // then has a single group, where the English run has two.
        QVERIFY(writeCard(QStringLiteral("ana1.vcf"), {"Ana Müller", {"ana@home.example"}, {}, {}}));
        QVERIFY(writeCard(QStringLiteral("ana2.vcf"), {"Ana Müller", {"ana@work.example"}, {"+49 30 1234567"}, {}}));
        QTRY_COMPARE(rowTexts().count(QStringLiteral("Ana Müller")), 2);
        QTest::keyClick(m_window, Qt::Key_D, Qt::ControlModifier);
        QObject *duplicates = nullptr;
        QTRY_VERIFY((duplicates = onCurrentPage("duplicates")));
        QTRY_COMPARE(duplicates->property("count").toInt(), 1);
        QTRY_VERIFY(!items(m_window->contentItem(), QStringLiteral("cardName")).isEmpty());
        savePicture("peopleqml-duplicates");
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(item("pages")->property("depth").toInt(), 1);
        savePicture("peopleqml");
    }

private:
    // Searches the window's whole object tree and gives null when nothing matches. Delegates of a
    // Repeater are not in that tree; use visualItem() or items() for them.
    QQuickItem *item(const char *name) const { return m_window->findChild<QQuickItem *>(QLatin1String(name)); }
    // An item that a Repeater made, found through the items shown (not its object parents).
    static QQuickItem *visualItem(QQuickItem *under, const QString &name)
    {
        for (QQuickItem *child : under->childItems()) {
            // Goes depth first and takes the first visible match, so a hidden item of the same
            // name is passed over.
            if (child->objectName() == name && child->isVisible())
                return child;
            if (QQuickItem *found = visualItem(child, name))
                return found;
        }
        return nullptr;
    }
    // The object \a name of the page on top (pages popped before may still be alive).
    QObject *onCurrentPage(const char *name) const
    {
        const auto *page = item("pages")->property("currentItem").value<QQuickItem *>();
        // Gives null while the main page is the only one, even if that page has an object of this
        // name. Tests can therefore retry this call to wait for a page to open.
        return page && item("pages")->property("depth").toInt() > 1 ? page->findChild<QObject *>(QLatin1String(name)) : nullptr;
    }
    void select(int index) { QVERIFY(QMetaObject::invokeMethod(m_window, "select", Q_ARG(int, index))); }
    static QString cardUri(const QString &fileName) { return QStringLiteral("vcard:/") + cardFolder() + QLatin1Char('/') + fileName; }

    QQuickItem *row(int index) const
    {
        QQuickItem *item = nullptr;
        // The view gives null for an index without a delegate, be it out of range or not created
        // yet, so callers have to test the result.
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }
    QStringList rowTexts() const
    {
        QStringList texts;
        // A row without a delegate yet adds an empty string instead of being skipped. The list
        // thus stays as long as the model, and an index found in it can be passed to select() or
        // row().
        for (int i = 0; i < m_list->property("count").toInt(); ++i)
            texts.append(row(i) ? row(i)->property("text").toString() : QString());
        return texts;
    }
    QString rowDetail(int index) const
    {
        const QQuickItem *delegate = row(index);
        const QQuickItem *detail = delegate ? delegate->findChild<QQuickItem *>(QStringLiteral("rowDetail")) : nullptr;
        return detail ? detail->property("text").toString() : QString();
    }
    // A name not in the list gives index -1, for which row() finds no item, so the result is an
    // empty string and the call can be retried.
    QString rowDetailOf(const QString &name) const { return rowDetail(rowTexts().indexOf(name)); }
    // The items named \a name in the visual tree under \a parent (delegates that a
    // Repeater made are items of their parent, but no QObject children of it).
    static QList<QQuickItem *> items(QQuickItem *parent, const QString &name)
    {
        QList<QQuickItem *> found;
        const QList<QQuickItem *> children = parent->childItems();
        for (QQuickItem *child : children) {
            if (child->objectName() == name)
                found.append(child);
            // A match is searched as well, so items of the same name may be nested. Each item
            // comes before those below it.
            found.append(items(child, name));
        }
        return found;
    }
    static QList<QQuickItem *> allItems(QQuickItem *parent)
    {
        // The parent itself is not included. Its direct children come first, then what lies below
        // each of them in turn.
        QList<QQuickItem *> found = parent->childItems();
        for (QQuickItem *child : parent->childItems())
            found.append(allItems(child));
        return found;
    }
    // The text of the visible field \a name under \a parent, "" when none shows.
    static QString fieldText(QQuickItem *parent, const char *name)
    {
        const QList<QQuickItem *> fields = items(parent, QLatin1String(name));
        for (const QQuickItem *field : fields) {
            // isVisible() also takes hidden ancestors into account, so a field on a page that
            // isn't showing is passed over.
            if (field->isVisible())
                return field->property("text").toString();
        }
        return {};
    }
    static int avatarStatus(const QObject *avatar)
    {
        const QObject *picture = avatar ? avatar->findChild<QObject *>(QStringLiteral("picture")) : nullptr;
        // -1 stands for no avatar or no picture item. It differs from 1, the value the tests wait
        // for, so a missing avatar never passes as loaded.
        return picture ? picture->property("status").toInt() : -1;
    }
    // For a person to look at, in the locale the test runs in: peopleqml-<what>-<language>.png.
    void savePicture(const char *what) const
    {
        QTRY_VERIFY(!item("pages")->property("busy").toBool()); // a page sliding in is half drawn
        const QImage shot = m_window->grabWindow();
        QVERIFY(!shot.isNull());
        // The language is the first two letters of the locale's name: "person" under de_DE becomes
        // person-de.png, so runs in different languages don't overwrite each other's pictures. The
        // macro has to be a string literal, as it is joined to the next one by the compiler.
        const QString file = QStringLiteral(PEOPLEQML_PICTURES "/%1-%2.png").arg(QLatin1String(what), QLocale().name().left(2));
        QVERIFY(shot.save(file));
    }

    // Both translators are declared before the engine, so they are destroyed after it and outlive
    // the QML that uses their texts.
    QTranslator m_translator;
    QTranslator m_qtTranslator;
    QQmlApplicationEngine m_engine;
    // The window belongs to the engine, which made it, and the list to the window. Neither pointer
    // owns anything; both are set once in initTestCase().
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_list = nullptr;
};

QTEST_MAIN(PeopleQmlAppTest)
#include "tst_peopleqmlapp.moc"
