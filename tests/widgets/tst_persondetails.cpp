// SPDX-License-Identifier: LGPL-2.1-or-later
#include <apartstore.h>
#include <persondata.h>
#include <persondetailsdialog.h>
#include <persondetailsview.h>
#include <personmanager.h>
#include <personpluginmanager.h>

#include <fakedatasource.h>

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Amicor;

namespace
{
// The last path segment matters: findButton() looks for it in a button's accessible name, and the
// contacts' rows are expected to end with it, as in "fake · ada".
const QString adaUri = QStringLiteral("fake:/ada");
const QString bobUri = QStringLiteral("fake:/bob");
const QString nobodyUri = QStringLiteral("fake:/nobody");

// One field row as the view shows it: caption and the texts of the value's labels.
struct Row {
    QString caption;
    QStringList values;
    // QCOMPARE on a QList<Row> needs this. The order and number of the values count, so a repeated
    // or swapped label is a difference.
    bool operator==(const Row &other) const { return caption == other.caption && values == other.values; }
};

char *toString(const Row &row)
{
    return QTest::toString(row.caption + QLatin1String(" = ") + row.values.join(u'|'));
}

// Every view loads the plug-ins; the one that yields no object is reported each time, once,
// by the view (the factory only logs at debug level).
void expectEmptyPluginWarnings()
{
    // Has to run before the view is made, because the message comes while the plug-ins load. One
    // call absorbs one message, and a message that never comes fails the test, so a test calls
    // this once for its one view.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^could not load the field-widget plug-in .*widgets_fields_1_empty")));
}

// Objects given to deleteLater() wait for control to return to an event loop, which doesn't happen
// in the middle of a test function. The null receiver means all objects of this thread.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The order of the items is fixed: 0 the presentation, 1 the fields widget, 2 the message label, 3
// the spacer. The helpers below reach the fields by this position. The cast gives null for any
// other kind of layout, and the callers don't check for that.
QVBoxLayout *viewLayout(PersonDetailsView &view)
{
    return qobject_cast<QVBoxLayout *>(view.layout());
}

// The widget that carries the rows: between the presentation and the bottom spacer.
QWidget *fieldsWidget(PersonDetailsView &view)
{
    // A reload puts another widget in this place, so the helpers ask for it anew each time; a
    // pointer kept across a reload can dangle.
    return viewLayout(view)->itemAt(1)->widget();
}

// Searches at any depth below the fields widget. Null means that there is no form, which rows()
// reads as no rows.
QFormLayout *formOf(PersonDetailsView &view)
{
    return fieldsWidget(view)->findChild<QFormLayout *>();
}

// The contacts the person is made of, as their rows show them: name and source.
QStringList contactRows(PersonDetailsView &view)
{
    QStringList result;
    // Only the first group box counts. Each label found in it becomes one entry, so an extra label
    // in the box, even a heading, would show up as one more contact in the comparisons.
    const auto *box = fieldsWidget(view)->findChild<QGroupBox *>();
    if (!box)
        return result;
    for (const QLabel *label : box->findChildren<QLabel *>())
        result.append(label->text());
    return result;
}

// The button of the contacts' rows with \a text, for the contact \a uri when given.
QPushButton *findButton(PersonDetailsView &view, const char *text, const QString &uri = QString())
{
    // Without a URI the first button with this text wins. With one, its last path segment has to
    // be in the accessible name: "fake:/bob" looks for "bob". That tells apart buttons that carry
    // the same text in several rows.
    for (QPushButton *button : fieldsWidget(view)->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String(text) && (uri.isEmpty() || button->accessibleName().contains(QUrl(uri).fileName())))
            return button;
    }
    return nullptr;
}

// The three TEL lines cover a cell type, a work type beside another one, and no type at all; they
// are expected as "(mobile)", "(work)" and no suffix. The note has an escaped semicolon, to be
// unescaped, and tags that have to appear as plain text.
const QByteArray adaCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\n"
                           "EMAIL:ada@example.org\r\nEMAIL;TYPE=work:ada@work.example\r\n"
                           "TEL;TYPE=cell:+44 20 7946 0001\r\nTEL;TYPE=work,voice:+44 20 7946 0002\r\nTEL:+44 20 7946 0003\r\n"
                           "ADR;TYPE=home:;;12 Marylebone Road;London;;NW1 5LR;United Kingdom\r\n"
                           "ORG:Analytical Engines\r\nTITLE:Countess of Lovelace\r\nBDAY:1815-12-10\r\n"
                           "NOTE:Wrote the first program\\; <b>not markup</b>\r\nEND:VCARD\r\n";
// --0304 is a vCard 4.0 date without a year: 4 March.
const QByteArray bobCard = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nEMAIL:bob@example.org\r\nBDAY:--0304\r\nEND:VCARD\r\n";

QList<Row> rows(PersonDetailsView &view)
{
    QList<Row> result;
    const auto *form = formOf(view);
    if (!form)
        return result;
    // Relies on each form row having a QLabel as its caption and a widget as its value. A row that
    // spans both columns would break the lookup by role.
    for (int i = 0; i < form->rowCount(); ++i) {
        const auto *caption = qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)->widget());
        QWidget *value = form->itemAt(i, QFormLayout::FieldRole)->widget();
        Row row{caption->text(), {}};
        // A value is either a label itself or a container with labels inside. The cast handles the
        // first kind and the search below the second, as findChildren() leaves out the widget it
        // starts from.
        if (auto *label = qobject_cast<QLabel *>(value))
            row.values.append(label->text());
        for (const QLabel *label : value->findChildren<QLabel *>())
            row.values.append(label->text());
        result.append(row);
    }
    return result;
}
} // namespace

// Makes QList<Row> usable as a column of the test table. The macro has to stand outside the
// namespace that holds Row.
Q_DECLARE_METATYPE(Row)

class PersonDetailsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The path is given before any view or PersonData exists. The later calls to instance()
        // pass none and work on the manager set up here.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        // The test's field-widget plug-ins: one yields no object, one shows the nickname.
        QCoreApplication::addLibraryPath(qEnvironmentVariable("AMICOR_TEST_FIELD_PLUGIN_ROOT"));

        // The raw pointer is kept so that tests can change properties later. It stays good only
        // while a shared pointer made from it below is alive. The two addresses are both in the
        // property and in the card, yet the view is expected to show each once.
        m_ada = new FakeContact({{AbstractContact::NameProperty, QStringLiteral("Ada Lovelace")},
                                 {AbstractContact::AllEmailsProperty, QStringList{"ada@example.org", "ada@work.example"}},
                                 {AbstractContact::VCardProperty, adaCard},
                                 {QStringLiteral("nickname"), QStringLiteral("Countess")}});
        m_source = new FakeDataSource(QStringLiteral("fake"));
        // Three cases: Ada with a full card and a nickname, Bob with a small card, and a contact
        // with an empty name and no card, which must give no rows.
        m_source->initialContacts = {
            {adaUri, AbstractContact::Ptr(m_ada)},
            {bobUri, fakeContact({{AbstractContact::NameProperty, QStringLiteral("Bob")},
                                  {AbstractContact::AllEmailsProperty, QStringList{"bob@example.org"}},
                                  {AbstractContact::VCardProperty, bobCard}})},
            {nobodyUri, fakeContact({{AbstractContact::NameProperty, QString()}})},
        };
        // The key equals the scheme of the URIs above.
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), m_source}});
        // Keeps the contacts loaded, as a persons model would.
        m_monitor = m_source->allContactsMonitor();
    }

    void rowsByField_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QList<Row>>("expected");
        // The wording of a long date depends on the locale, so the expected text is formatted here
        // instead of written out.
        const QString birthday = QLocale().toString(QDate(1815, 12, 10), QLocale::LongFormat);
        // The order of the rows is compared too: the nickname, which comes from a test plug-in,
        // follows the rows made from the card.
        QTest::newRow("every kind of field, with human captions")
            << adaUri
            << QList<Row>{{"E-mail:", {"ada@example.org", "ada@work.example"}},
                          {"Phone:", {"+44 20 7946 0001 (mobile)", "+44 20 7946 0002 (work)", "+44 20 7946 0003"}},
                          {"Address:", {"12 Marylebone Road\nNW1 5LR London\nUnited Kingdom"}},
                          {"Organization:", {"Analytical Engines"}},
                          {"Title:", {"Countess of Lovelace"}},
                          {"Birthday:", {birthday}},
                          {"Note:", {"Wrote the first program; <b>not markup</b>"}},
                          {"Nickname:", {"Countess"}}};
        // The year 2000 only completes the QDate; the format "d MMMM" drops it, which gives "4
        // March" in an English locale.
        QTest::newRow("a birthday without a year") << bobUri
                                                   << QList<Row>{{"E-mail:", {"bob@example.org"}},
                                                                 {"Birthday:", {QLocale().toString(QDate(2000, 3, 4), QStringLiteral("d MMMM"))}}};
        QTest::newRow("no card and no name: no rows") << nobodyUri << QList<Row>{};
    }
    void rowsByField()
    {
        QFETCH(QString, uri);
        QFETCH(QList<Row>, expected);
        // The plug-in that yields no object is reported, and the others still work.
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        // Declared after the view and so destroyed before it: the view has to outlive the person
        // it shows.
        PersonData person(uri);
        view.setPerson(&person);
        QCOMPARE(rows(view), expected);

        const auto *form = formOf(view);
        // spacing() gives -1 when the horizontal and vertical spacing differ, so this checks both
        // at once.
        QCOMPARE(form->spacing(), 4);
        // The nickname's row from the test plug-in has to meet the same rules: a plain caption, a
        // bold value and a name for screen readers. Without rows the loop has nothing to check.
        for (int i = 0; i < form->rowCount(); ++i) {
            QVERIFY(!form->itemAt(i, QFormLayout::LabelRole)->widget()->font().bold());
            QCOMPARE(form->itemAt(i, QFormLayout::FieldRole)->widget()->font().weight(), QFont::Bold);
            QVERIFY(!form->itemAt(i, QFormLayout::FieldRole)->widget()->accessibleName().isEmpty());
        }
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), person.name());
    }

    void failedActionSaysSo()
    {
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        PersonData bob(bobUri);
        view.setPerson(&bob);
        QPushButton *email = nullptr;
        for (QPushButton *button : fieldsWidget(view)->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Send e-mail"))
                email = button;
        }
        // The button comes from a plug-in that may be absent where the test runs; that skips the
        // test instead of failing it.
        if (!email)
            QSKIP("the actions plug-in is not on the plug-in path");
        QCOMPARE(email->accessibleName(), QStringLiteral("Write an e-mail to bob@example.org"));
        // The offscreen platform opens no URL: as on a desktop without a mail client.
        email->click();
        auto *message = view.findChild<QLabel *>(QStringLiteral("messageLabel"));
        // The view is never shown here, so isVisible() would be false in any case. isHidden()
        // tells whether the label itself was hidden.
        QVERIFY(!message->isHidden());
        QCOMPARE(message->text(), QStringLiteral("No application is set up to open mailto links."));
    }

    void contactsAndLiveFollow()
    {
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        PersonData ada(adaUri);
        view.setPerson(&ada);
        QCOMPARE(contactRows(view), QStringList{"Ada Lovelace\nfake · ada"});
        // A loose contact offers no split.
        QVERIFY(!findButton(view, "Separate"));

        // Merged with Bob: the view shows the person, made of both, with both cards' fields.
        const QString person = PersonManager::instance()->mergeContacts({adaUri, bobUri});
        // An empty URI means that the merge failed, and the checks below would then compare the
        // unmerged view. No event loop runs in between: the view has to follow during the call.
        QVERIFY(!person.isEmpty());
        QCOMPARE(contactRows(view), (QStringList{"Ada Lovelace\nfake · ada", "Bob\nfake · bob"}));
        // The e-mail row comes first in the form, so constFirst() is the row that gains Bob's
        // address here and loses it after the split.
        QVERIFY(rows(view).constFirst().values.contains(QStringLiteral("bob@example.org")));
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("detailsLabel"))->text(), QStringLiteral("2 contacts"));

        // Bob marked as somebody else: split off and apart, the view stays with Ada.
        QPushButton *apart = findButton(view, "Not the same person", bobUri);
        QVERIFY(apart);
        apart->click();
        QVERIFY(ApartStore::instance()->isApart(bobUri, adaUri));
        QCOMPARE(contactRows(view), QStringList{"Ada Lovelace\nfake · ada"});
        QVERIFY(!rows(view).constFirst().values.contains(QStringLiteral("bob@example.org")));
        // The store is shared by the tests of this process, and dialog() merges the same two
        // contacts later, so the mark is taken back.
        QVERIFY(ApartStore::instance()->unmarkApart(bobUri, {adaUri}));
    }
    void presentation()
    {
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        QCOMPARE(view.metaObject()->className(), "Amicor::PersonDetailsView");
        auto *presentation = view.findChild<QWidget *>(QStringLiteral("PersonDetailsPresentation"));
        QVERIFY(presentation);
        // Only the height is limited; QWIDGETSIZE_MAX stands for no limit on the width.
        QCOMPARE(presentation->maximumSize(), QSize(QWIDGETSIZE_MAX, 96));
        auto *grid = presentation->findChild<QGridLayout *>(QStringLiteral("gridLayout"));
        QVERIFY(grid);
        // Object name → grid cell (row, column, row span, column span).
        const QList<std::pair<const char *, QList<int>>> cells = {
            {"avatarPixmapLabel", {0, 0, 4, 1}},
            {"presencePixmapLabel", {0, 1, 1, 1}},
            {"nameLabel", {0, 2, 1, 1}},
            {"detailsLabel", {1, 2, 1, 1}},
        };
        for (const auto &[name, cell] : cells) {
            auto *label = presentation->findChild<QLabel *>(QLatin1String(name));
            QVERIFY2(label, name);
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE((QList<int>{row, column, rowSpan, columnSpan}), cell);
        }
        auto *avatar = presentation->findChild<QLabel *>(QStringLiteral("avatarPixmapLabel"));
        QCOMPARE(avatar->text(), QStringLiteral("Avatar"));
        QCOMPARE(avatar->maximumSize(), QSize(96, 96));
        // Before a person is set, the view must already have its fields widget in place, as rows()
        // goes through it without a check.
        QVERIFY(rows(view).isEmpty());

        // Without a photo: the initials tile, 96 × 96.
        PersonData person(bobUri);
        view.setPerson(&person);
        // The device-independent size is the pixel size divided by the pixel ratio, so the check
        // holds on a scaled screen too. The label found before setPerson() is used again, so the
        // presentation has to survive the change of person.
        QCOMPARE(avatar->pixmap().deviceIndependentSize().toSize(), QSize(96, 96));
        QCOMPARE(presentation->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("Bob"));
    }

    void reloadsKeepOneFieldsWidget()
    {
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        auto *presentation = view.findChild<QWidget *>(QStringLiteral("PersonDetailsPresentation"));
        PersonData person(adaUri);
        view.setPerson(&person);
        // The QPointer turns null when the widget is destroyed, which proves that the replaced
        // widget is deleted and not just taken out of the layout.
        QPointer<QWidget> first = fieldsWidget(view);
        // Two changes with no event loop between them: the second reload comes while widgets
        // replaced by the first may still wait for their deletion.
        m_source->monitor()->change(adaUri);
        m_source->monitor()->change(adaUri);
        flushDeferredDeletes();
        QVERIFY(first.isNull());

        QVBoxLayout *layout = viewLayout(view);
        QCOMPARE(layout->count(), 4);
        QCOMPARE(layout->itemAt(0)->widget(), presentation);
        QCOMPARE(layout->itemAt(2)->widget(), view.findChild<QLabel *>(QStringLiteral("messageLabel")));
        QVERIFY(layout->itemAt(3)->spacerItem());
        // Counts the view's direct children that contain a form, whether or not they are in the
        // layout. A replaced widget that stayed behind as a child would make this 2.
        int carriers = 0;
        for (const QWidget *child : view.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            carriers += child->findChild<QFormLayout *>() != nullptr;
        QCOMPARE(carriers, 1);
        QCOMPARE(rows(view).size(), 8);
    }

    void connectionMovesWithSetPerson()
    {
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        PersonData ada(adaUri);
        PersonData bob(bobUri);
        view.setPerson(&ada);
        view.setPerson(&bob);
        // The address serves as a sign of a reload: the same widget afterwards means that Ada's
        // change was ignored, another one that Bob's change was followed.
        QWidget *shown = fieldsWidget(view);
        m_source->monitor()->change(adaUri);
        QCOMPARE(fieldsWidget(view), shown);

        // Changes the contact without announcing it. Only Bob's change is sent next, so the view
        // has to rebuild with his data and none of hers.
        m_ada->setProperty(QStringLiteral("nickname"), QStringLiteral("Enchantress"));
        m_source->monitor()->change(bobUri);
        QVERIFY(fieldsWidget(view) != shown);
        QCOMPARE(rows(view).constFirst().values, QStringList{"bob@example.org"});

        // Back to Ada: her change shows.
        view.setPerson(&ada);
        m_source->monitor()->change(adaUri);
        QCOMPARE(rows(view).constLast(), (Row{"Nickname:", {"Enchantress"}}));
        // The contact object is shared by the tests, so its nickname is put back.
        m_ada->setProperty(QStringLiteral("nickname"), QStringLiteral("Countess"));

        // A person that goes away first leaves a view that still works.
        {
            // Destroyed at the end of the block while the view still shows it; the next
            // setPerson() then has to let go of a person that no longer exists.
            PersonData gone(bobUri);
            view.setPerson(&gone);
        }
        view.setPerson(&ada);
        QCOMPARE(rows(view).constFirst().values, (QStringList{"ada@example.org", "ada@work.example"}));
    }

    void dialog()
    {
        expectEmptyPluginWarnings();
        PersonDetailsDialog dialog;
        QCOMPARE(dialog.metaObject()->className(), "Amicor::PersonDetailsDialog");
        PersonData person(adaUri);
        dialog.setPerson(&person);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ada Lovelace"));
        auto *view = dialog.findChild<PersonDetailsView *>();
        QVERIFY(view);
        QCOMPARE(view->parent(), &dialog);

        // A rename reaches view and title alike.
        m_ada->setProperty(AbstractContact::NameProperty, QStringLiteral("Augusta Ada King"));
        m_source->monitor()->change(adaUri);
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("Augusta Ada King"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Augusta Ada King"));
        // Puts the shared contact's name back and announces it, so the title has to follow a
        // second change as well.
        m_ada->setProperty(AbstractContact::NameProperty, QStringLiteral("Ada Lovelace"));
        m_source->monitor()->change(adaUri);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ada Lovelace"));

        // Merged with Bob, the title is the merged person's name; split again, Ada's once more.
        // Ada's person, as an earlier test may have left her in one.
        const QString merged = PersonManager::instance()->mergeContacts({bobUri, person.personUri()});
        QVERIFY(!merged.isEmpty());
        // The expected title is read from the merged person, so the test doesn't depend on which
        // of the two names the merge prefers.
        QCOMPARE(dialog.windowTitle(), PersonData(merged).name());
        QVERIFY(PersonManager::instance()->unmergeContact(bobUri));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ada Lovelace"));

        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok);
        // Shown first, as otherwise the final check that the dialog is no longer visible would
        // pass without the click.
        dialog.show();
        buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

private:
    // Removed with its contents when the test object goes, so no database is left for the next
    // run.
    QTemporaryDir m_dir;
    FakeDataSource *m_source = nullptr;
    // Not owned: a shared pointer handed to the data source keeps the contact alive.
    FakeContact *m_ada = nullptr;
    QSharedPointer<AllContactsMonitor> m_monitor;
};

QTEST_MAIN(PersonDetailsTest)
#include "tst_persondetails.moc"
