// SPDX-License-Identifier: LGPL-2.1-or-later
#include <persondata.h>
#include <persondetailsdialog.h>
#include <persondetailsview.h>
#include <personmanager.h>
#include <personpluginmanager.h>

#include <fakedatasource.h>

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Amicor;

namespace
{
// The part before the colon equals the name under which initTestCase() registers the data source.
const QString adaUri = QStringLiteral("fake:/ada");
const QString bobUri = QStringLiteral("fake:/bob");
const QString nobodyUri = QStringLiteral("fake:/nobody");

// One field row as the view shows it: caption and the texts of the value's labels.
struct Row {
    QString caption;
    QStringList values;
    // QCOMPARE needs this operator, both for a single row and for the elements of a QList<Row>.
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
    // Call this once for each view and before constructing it. One call covers one message, and an
    // expectation left unmet fails the test. The pattern leaves the middle open because the
    // plug-in's path depends on the build.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^could not load the field-widget plug-in .*widgets_fields_1_empty")));
}

void flushDeferredDeletes()
{
    // Objects given to deleteLater() go only when such events are delivered, and a test function
    // does not return to the event loop by itself. A null receiver means every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QVBoxLayout *viewLayout(PersonDetailsView &view)
{
    return qobject_cast<QVBoxLayout *>(view.layout());
}

// The widget that carries the rows: between the presentation and the bottom spacer.
QWidget *fieldsWidget(PersonDetailsView &view)
{
    return viewLayout(view)->itemAt(1)->widget();
}

QList<Row> rows(PersonDetailsView &view)
{
    QList<Row> result;
    // Without a person the widget has no form layout. The cast then gives null, and the view
    // counts as having no rows.
    const auto *form = qobject_cast<QFormLayout *>(fieldsWidget(view)->layout());
    if (!form)
        return result;
    for (int i = 0; i < form->rowCount(); ++i) {
        const auto *caption = qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)->widget());
        QWidget *value = form->itemAt(i, QFormLayout::FieldRole)->widget();
        Row row{caption->text(), {}};
        // A value is either a label itself or a widget holding several. findChildren() does not
        // include the object it is called on, so a plain label is read here and nested ones in the
        // loop below.
        if (auto *label = qobject_cast<QLabel *>(value))
            row.values.append(label->text());
        for (const QLabel *label : value->findChildren<QLabel *>())
            row.values.append(label->text());
        result.append(row);
    }
    return result;
}
} // namespace

// Lets a list of rows travel through the QVariant behind addColumn() and QFETCH. It has to stand
// at file scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)

class PersonDetailsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, and everything it sets up is shared by all tests. A test that alters a contact
    // must therefore put the old value back.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        // The test's field-widget plug-ins: one yields no object, one shows the nickname.
        QCoreApplication::addLibraryPath(qEnvironmentVariable("AMICOR_TEST_FIELD_PLUGIN_ROOT"));

        // The bare pointer is kept so that tests can change properties later. The shared pointer
        // put into initialContacts below owns the contact, so nothing here may delete it.
        m_ada = new FakeContact({{AbstractContact::NameProperty, QStringLiteral("Ada Lovelace")},
                                 {AbstractContact::AllEmailsProperty, QStringList{"ada@example.org", "ada@work.example"}},
                                 {QStringLiteral("nickname"), QStringLiteral("Countess")}});
        m_source = new FakeDataSource(QStringLiteral("fake"));
        // The contacts must be in place before the monitor is requested at the end of this
        // function.
        m_source->initialContacts = {
            {adaUri, AbstractContact::Ptr(m_ada)},
            {bobUri, fakeContact({{AbstractContact::NameProperty, QStringLiteral("Bob")},
                                  {AbstractContact::AllEmailsProperty, QStringList{"bob@example.org"}}})},
            {nobodyUri, fakeContact({{AbstractContact::NameProperty, QString()}})},
        };
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), m_source}});
        // Keeps the contacts loaded, as a persons model would.
        m_monitor = m_source->allContactsMonitor();
    }

    void rowsByProperty_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QList<Row>>("expected");
        // The Nickname row comes from the test plug-in, and just Ada has that property. The
        // expected lists also fix the order of the rows.
        QTest::newRow("two addresses: only the E-mail row lists them")
            << adaUri
            << QList<Row>{{"name:", {"Ada Lovelace"}}, {"E-mail:", {"ada@example.org", "ada@work.example"}}, {"Nickname:", {"Countess"}}};
        // QVariant turns a string list into text only if it holds exactly one entry. Bob's single
        // address therefore appears twice, under "all-email:" and "E-mail:", while Ada's two
        // addresses give no text and so no "all-email:" row.
        QTest::newRow("one address: the list property converts to text")
            << bobUri << QList<Row>{{"name:", {"Bob"}}, {"all-email:", {"bob@example.org"}}, {"E-mail:", {"bob@example.org"}}};
        QTest::newRow("empty name and no address: no rows") << nobodyUri << QList<Row>{};
    }
    void rowsByProperty()
    {
        QFETCH(QString, uri);
        QFETCH(QList<Row>, expected);
        // The plug-in that yields no object is reported, and the others still work.
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        // Declared after the view, so it is destroyed before it. The view has to bear a person
        // that goes away first.
        PersonData person(uri);
        view.setPerson(&person);
        QCOMPARE(rows(view), expected);

        const auto *form = qobject_cast<QFormLayout *>(fieldsWidget(view)->layout());
        QCOMPARE(form->spacing(), 4);
        // Captions stay in normal weight and values are bold. The check runs on the form's own
        // widgets, whether a value is a plain label or a container.
        for (int i = 0; i < form->rowCount(); ++i) {
            QVERIFY(!form->itemAt(i, QFormLayout::LabelRole)->widget()->font().bold());
            QCOMPARE(form->itemAt(i, QFormLayout::FieldRole)->widget()->font().weight(), QFont::Bold);
        }
        // The name label belongs to the presentation above the rows, so it is filled even where an
        // empty name yields no row.
        QCOMPARE(view.findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), person.name());
    }

    void presentation()
    {
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        QCOMPARE(view.metaObject()->className(), "Amicor::PersonDetailsView");
        auto *presentation = view.findChild<QWidget *>(QStringLiteral("PersonDetailsPresentation"));
        QVERIFY(presentation);
        // QWIDGETSIZE_MAX is Qt's value for no limit: the presentation may grow in width but not
        // beyond 96 in height.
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
            // Qt returns the cell through the four output variables, and the index has to be that
            // of a widget in this very grid.
            grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE((QList<int>{row, column, rowSpan, columnSpan}), cell);
        }
        auto *avatar = presentation->findChild<QLabel *>(QStringLiteral("avatarPixmapLabel"));
        QCOMPARE(avatar->text(), QStringLiteral("Avatar"));
        QCOMPARE(avatar->maximumSize(), QSize(96, 96));
        // Before setPerson() the view shows its placeholder texts and no field rows.
        QVERIFY(rows(view).isEmpty());

        // The dummy avatar of 300 × 300 comes scaled into 96 × 96.
        PersonData person(bobUri);
        view.setPerson(&person);
        QCOMPARE(avatar->pixmap().size(), QSize(96, 96));
        QCOMPARE(presentation->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("Bob"));
    }

    void reloadsKeepOneFieldsWidget()
    {
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        auto *presentation = view.findChild<QWidget *>(QStringLiteral("PersonDetailsPresentation"));
        PersonData person(adaUri);
        view.setPerson(&person);
        // A QPointer becomes null when its widget is destroyed, so it can tell a deleted widget
        // from one merely taken out of the layout.
        QPointer<QWidget> first = fieldsWidget(view);
        // Each change rebuilds the fields widget. Two in a row would reveal a widget left behind
        // by the first rebuild.
        m_source->monitor()->change(adaUri);
        m_source->monitor()->change(adaUri);
        flushDeferredDeletes();
        QVERIFY(first.isNull());

        QVBoxLayout *layout = viewLayout(view);
        // Presentation, fields widget and spacer: a rebuild must put the new widget back between
        // the other two, not append it.
        QCOMPARE(layout->count(), 3);
        QCOMPARE(layout->itemAt(0)->widget(), presentation);
        QVERIFY(layout->itemAt(2)->spacerItem());
        int carriers = 0;
        // Direct children are counted, not layout items, so an old fields widget that has left the
        // layout but still belongs to the view would be noticed.
        for (const QWidget *child : view.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            carriers += qobject_cast<QFormLayout *>(child->layout()) != nullptr;
        QCOMPARE(carriers, 1);
        QCOMPARE(rows(view).size(), 3);
    }

    void connectionMovesWithSetPerson()
    {
        expectEmptyPluginWarnings();
        PersonDetailsView view;
        PersonData ada(adaUri);
        PersonData bob(bobUri);
        view.setPerson(&ada);
        view.setPerson(&bob);
        QWidget *shown = fieldsWidget(view);
        // Ada is no longer shown, so her change must not rebuild anything: the widget stays the
        // same object.
        m_source->monitor()->change(adaUri);
        QCOMPARE(fieldsWidget(view), shown);

        // Ada's contact is altered without a signal, and then Bob's change is announced. The view
        // must rebuild, and with Bob's data.
        m_ada->setProperty(QStringLiteral("nickname"), QStringLiteral("Enchantress"));
        m_source->monitor()->change(bobUri);
        QVERIFY(fieldsWidget(view) != shown);
        QCOMPARE(rows(view).constFirst().values, QStringList{"Bob"});

        // Back to Ada: her change shows.
        view.setPerson(&ada);
        m_source->monitor()->change(adaUri);
        QCOMPARE(rows(view).constLast(), (Row{"Nickname:", {"Enchantress"}}));
        // The contact is shared, and the other tests expect the old nickname.
        m_ada->setProperty(QStringLiteral("nickname"), QStringLiteral("Countess"));

        // A person that goes away first leaves a view that still works.
        {
            // The inner block ends this person's life while the view still shows it. The next
            // setPerson() must cope with the dead predecessor.
            PersonData gone(bobUri);
            view.setPerson(&gone);
        }
        view.setPerson(&ada);
        QCOMPARE(rows(view).constFirst().values, QStringList{"Ada Lovelace"});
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

        // The view follows the new name, the title keeps the old one.
        m_ada->setProperty(AbstractContact::NameProperty, QStringLiteral("Augusta Ada King"));
        m_source->monitor()->change(adaUri);
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("Augusta Ada King"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ada Lovelace"));
        m_ada->setProperty(AbstractContact::NameProperty, QStringLiteral("Ada Lovelace"));

        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok);
        // Shown first, so that the final check proves the click has closed it.
        dialog.show();
        buttons->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

private:
    QTemporaryDir m_dir;
    FakeDataSource *m_source = nullptr;
    // Not owned; valid for as long as the contact lives in the data source's shared pointers.
    FakeContact *m_ada = nullptr;
    QSharedPointer<AllContactsMonitor> m_monitor;
};

QTEST_MAIN(PersonDetailsTest)
#include "tst_persondetails.moc"
