// SPDX-License-Identifier: LGPL-2.1-or-later
// Renders the details dialog, the merge dialog and the people app's window over a vCard
// folder, offscreen, to PNG files in PICTURES_DIR, so that a developer can look at them.
// The checks are on structure: widgets present, their texts, and that nothing overlaps.

#include <contacteditordialog.h>
#include <mergedelegate.h>
#include <mergedialog.h>
#include <persondata.h>
#include <persondetailsdialog.h>
#include <persondetailsview.h>
#include <personsmodel.h>
#include <personssortfilterproxymodel.h>
#include <apptranslations.h>
#include <peoplewindow.h>

#include <testfiles.h>

#include <QtCore/QBuffer>
#include <QtCore/QStandardPaths>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include "testimages.h"

using namespace Amicor;

namespace
{
// A round picture of one colour with the person's initial, as PNG.
QByteArray photo(const QColor &colour, QChar initial)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    // The corners outside the circle stay transparent, so a picture shows whether the alpha
    // channel is kept.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(image.rect());
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(initial));
    // The painter has to let go of the image before it is encoded.
    painter.end();
    return pngBytes(image);
}

// The text in more goes in unchanged between the name and the addresses, so it must consist of
// whole lines that end in CRLF.
QByteArray card(const QString &name, const QStringList &emails, const QColor &colour = QColor(), const QByteArray &more = {})
{
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() + "\r\n" + more;
    for (const QString &email : emails)
        text += "EMAIL;TYPE=INTERNET:" + email.toUtf8() + "\r\n";
    // The default colour is invalid and means no photo. With a colour the name must not be empty,
    // as its first character becomes the initial.
    if (colour.isValid())
        text += "PHOTO;ENCODING=b;TYPE=PNG:" + photo(colour, name.at(0)).toBase64() + "\r\n";
    return text + "END:VCARD\r\n";
}

// The test runs in English and in German (see CMakeLists.txt); the texts it compares are the English ones.
bool english()
{
    // Any language but German counts as English.
    return QLocale().language() != QLocale::German;
}

QString picturePath(const char *name)
{
    // PICTURES_DIR is a string literal that the compiler joins with the slash. "merge" becomes
    // merge.png in it, or merge-de.png in the German run, so the two runs don't overwrite each
    // other's pictures.
    return QStringLiteral(PICTURES_DIR "/") + QLatin1String(name) + (english() ? QString() : QStringLiteral("-de")) + QStringLiteral(".png");
}

// The rectangle of \a widget in the coordinates of \a top.
QRect rectIn(const QWidget *widget, const QWidget *top)
{
    // mapTo() requires top to be an ancestor of the widget.
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

// Every pair of \a widgets is apart, and each lies inside \a top.
void verifyApart(const QList<QWidget *> &widgets, const QWidget *top)
{
    // Starting j after i compares each pair once: three widgets give 0-1, 0-2 and 1-2. Rectangles
    // that only touch don't intersect. A failed check leaves this function but not its caller,
    // which goes on although the test is already marked as failed.
    for (int i = 0; i < widgets.size(); ++i) {
        const QRect rect = rectIn(widgets.at(i), top);
        QVERIFY2(top->rect().contains(rect), qPrintable(widgets.at(i)->objectName()));
        for (int j = i + 1; j < widgets.size(); ++j)
            QVERIFY2(!rect.intersects(rectIn(widgets.at(j), top)),
                     qPrintable(widgets.at(i)->objectName() + QLatin1String(" overlaps ") + widgets.at(j)->objectName()));
    }
}

// The person URI of the row named \a name; empty when there is none.
QString uriOf(const PersonsModel &model, const QString &name)
{
    // The first match wins. Several rows can share a name, as the three of Priya Raman do, so this
    // picks out a person only when the name occurs once.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data().toString() == name)
            return model.index(row, 0).data(PersonsModel::PersonUriRole).toString();
    }
    return QString();
}

void settle()
{
    // Handling events can post new ones, such as layout requests and repaints. The repeated passes
    // give those a turn before geometry is checked or a picture is taken. It doesn't wait for
    // events that are still to come.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
} // namespace

// The tests share the card folder that initTestCase() fills, and they run in the order of their
// declaration. Two of them add a card: peopleWindow() goes from 10 persons to 11, and
// mergeDialogByRules() then adds a third Ana. Moving a test or adding a card changes the counts
// that later ones expect.
class WidgetsRenderTest : public QObject
{
    Q_OBJECT

    // Shows \a dialog over \a model, once loaded, and waits for its list of duplicates in \a view.
    static void showMergeDialog(MergeDialog *dialog, PersonsModel *model, QListView **view)
    {
        // A failed QTRY or QVERIFY returns from this helper only, possibly with *view still null.
        // Callers therefore have to ask currentTestFailed() before they use the view.
        QTRY_VERIFY(model->isInitialized());
        dialog->setPersonsModel(model);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        *view = dialog->findChild<QListView *>();
        // The type of the delegate is the sign that the list is ready; the callers cast to it
        // without a further check.
        QTRY_VERIFY(qobject_cast<MergeDelegate *>((*view)->itemDelegate()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before any widget is made, since a widget's texts are usually translated while it
        // is being built.
        installAppTranslations();
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Clears the whole data location, not just the card folder below it, so that contacts or
        // merges from an earlier run can't change the counts. The location must therefore belong
        // to the test alone.
        QVERIFY(clearFolder(data));
        QVERIFY(QDir().mkpath(QStringLiteral(PICTURES_DIR)));
        const QString cards = data + QStringLiteral("/amicorvcard/");
        // Ten cards in all. Mark and Ana are there twice and Priya three times, in different
        // folders and with no e-mail address in common, so only the name links them. Ada, Zoë and
        // Lars occur once and must not appear among the duplicates.
        const QList<std::pair<const char *, QByteArray>> files = {
            {"ada.vcf", card(QStringLiteral("Ada Lovelace"), {"ada@example.org", "ada@analytical.example"}, QColor(0x8e44ad),
                             "TEL;TYPE=CELL:+44 20 7946 0001\r\nTEL;TYPE=WORK:+44 20 7946 0002\r\n"
                             "ADR;TYPE=HOME:;;12 Marylebone Road;London;;NW1 5LR;United Kingdom\r\n"
                             "ORG:Analytical Engines\r\nTITLE:Countess of Lovelace\r\nBDAY:1815-12-10\r\n"
                             "NOTE:Wrote the first published program for a computing machine.\r\n")},
            {"home/mark.vcf", card(QStringLiteral("Mark Jones"), {"mark@home.example"}, QColor(0xe67e22))},
            {"work/mark.vcf", card(QStringLiteral("Mark Jones"), {"m.jones@work.example"})},
            {"home/priya.vcf", card(QStringLiteral("Priya Raman"), {"priya@home.example"}, QColor(0x27ae60))},
            {"work/priya.vcf", card(QStringLiteral("Priya Raman"), {"p.raman@work.example"}, QColor(0x2980b9))},
            {"phone/priya.vcf", card(QStringLiteral("Priya Raman"), {})},
            {"home/ana.vcf", card(QStringLiteral("Ana Müller"), {"ana@home.example"}, QColor(0xc0392b))},
            {"work/ana.vcf", card(QStringLiteral("Ana Müller"), {"ana@work.example"})},
            {"home/zoe.vcf", card(QStringLiteral("Zoë Kovač"), {"zoe@home.example"})},
            {"home/lars.vcf", card(QStringLiteral("Lars Nilsson"), {}, QColor(0x16a085))},
        };
        for (const auto &[name, text] : files)
            QVERIFY(writeFile(cards + QLatin1String(name), text));
    }

    void detailsDialog()
    {
        PersonsModel model;
        // The URI is looked up in the rows, so the model has to be loaded first.
        QTRY_VERIFY(model.isInitialized());
        const QString ada = uriOf(model, QStringLiteral("Ada Lovelace"));
        QVERIFY(!ada.isEmpty());
        PersonData person(ada);
        PersonDetailsDialog dialog;
        dialog.setPerson(&person);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        settle();

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ada Lovelace"));
        auto *avatar = dialog.findChild<QLabel *>(QStringLiteral("avatarPixmapLabel"));
        auto *name = dialog.findChild<QLabel *>(QStringLiteral("nameLabel"));
        // size() counts device pixels, unlike the device-independent size, so this expects a pixel
        // ratio of 1.
        QCOMPARE(avatar->pixmap().size(), QSize(96, 96));
        QCOMPARE(name->text(), QStringLiteral("Ada Lovelace"));
        QVERIFY(avatar->width() >= 96 && avatar->height() >= 96);

        const auto *form = dialog.findChild<PersonDetailsView *>()->findChild<QFormLayout *>();
        QVERIFY(form);
        // One row for each kind of field in Ada's card; her two addresses share a row, and so do
        // her two numbers.
        QCOMPARE(form->rowCount(), 7);
        QList<QWidget *> parts{avatar, name};
        QStringList captions;
        for (int row = 0; row < form->rowCount(); ++row) {
            auto *caption = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            captions.append(caption->text());
            parts << caption << form->itemAt(row, QFormLayout::FieldRole)->widget();
        }
        if (english())
            QCOMPARE(captions, (QStringList{"E-mail:", "Phone:", "Address:", "Organization:", "Title:", "Birthday:", "Note:"}));
        const QList<QLabel *> addresses = form->itemAt(0, QFormLayout::FieldRole)->widget()->findChildren<QLabel *>();
        QCOMPARE(addresses.size(), 2);
        verifyApart(parts, &dialog);
        // Checked by themselves, because the addresses lie inside the value widget that is already
        // in parts and would count as overlapping it.
        verifyApart({addresses.at(0), addresses.at(1)}, &dialog);
        QVERIFY(dialog.grab().save(picturePath("details")));
    }

    void editorDialog()
    {
        PersonsModel model;
        QTRY_VERIFY(model.isInitialized());
        const QString ada = uriOf(model, QStringLiteral("Ada Lovelace"));
        ContactEditorDialog dialog;
        // A contact that can't be edited gives false; the URI is then the failure message.
        QVERIFY2(dialog.setContact(ada), qPrintable(ada));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        settle();
        // Every field with its caption, none over another.
        QList<QWidget *> parts;
        const auto *form = dialog.findChild<QFormLayout *>();
        QVERIFY(form);
        for (int row = 0; row < form->rowCount(); ++row) {
            parts << form->itemAt(row, QFormLayout::LabelRole)->widget();
            // The field of a row can be a layout instead of a widget. widget() is null then, and
            // only the caption takes part in the check.
            if (QWidget *field = form->itemAt(row, QFormLayout::FieldRole)->widget())
                parts << field;
        }
        verifyApart(parts, &dialog);
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
            QVERIFY(!edit->accessibleName().isEmpty());
        QVERIFY(dialog.grab().save(picturePath("editor")));
        // An editor without setContact(), as for a new contact.
        ContactEditorDialog fresh;
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        settle();
        QVERIFY(fresh.grab().save(picturePath("editor-new")));
    }

    void mergeDialog()
    {
        PersonsModel model;
        MergeDialog dialog;
        QListView *view = nullptr;
        showMergeDialog(&dialog, &model, &view);
        if (QTest::currentTestFailed())
            return;
        auto *delegate = qobject_cast<MergeDelegate *>(view->itemDelegate());

        const QAbstractItemModel *duplicates = view->model();
        QStringList groups;
        for (int row = 0; row < duplicates->rowCount(); ++row)
            groups.append(duplicates->index(row, 0).data().toString());
        // The groups are expected in alphabetical order; the row numbers 1 for Mark and 2 for
        // Priya below rest on it.
        QCOMPARE(groups, (QStringList{"Ana Müller", "Mark Jones", "Priya Raman"}));
        const QModelIndex priya = duplicates->index(2, 0);
        QCOMPARE(duplicates->rowCount(priya), 3);

        // Mark is checked, Priya unfolded, as a user would leave them.
        qobject_cast<QStandardItemModel *>(view->model())->item(1)->setCheckState(Qt::Checked);
        // Making a row current is what unfolds it; the delegate then has a widget with the reasons
        // for that index.
        view->setCurrentIndex(priya);
        settle();
        QWidget *reasons = delegate->extender(priya);
        QVERIFY(reasons);
        QVERIFY(reasons->isVisible());
        // The unfolded row has to grow: the reasons end exactly at its lower edge, start below the
        // space for the picture and stay inside the viewport.
        const QRect priyaRow = view->visualRect(priya);
        const QRect reasonsRect = reasons->geometry();
        QCOMPARE(reasonsRect.bottom(), priyaRow.bottom());
        QVERIFY(reasonsRect.top() >= priyaRow.top() + MergeDelegate::pictureSize().height());
        QVERIFY(view->viewport()->rect().contains(reasonsRect));
        // One paragraph mark for each of Priya's three contacts.
        QCOMPARE(qobject_cast<QLabel *>(reasons)->text().count(QLatin1String("<p/>")), 3);
        QVERIFY(!view->visualRect(duplicates->index(1, 0)).intersects(reasonsRect));
        QVERIFY(dialog.grab().save(picturePath("merge")));
    }

    void peopleWindow()
    {
        PeopleWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.personsModel()->isInitialized());
        settle();

        const QAbstractItemModel *list = window.personsView()->model();
        QCOMPARE(list->rowCount(), 10);
        QStringList names;
        for (int row = 0; row < list->rowCount(); ++row)
            names.append(list->index(row, 0).data().toString());
        QCOMPARE(names.first(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(names.last(), QStringLiteral("Zoë Kovač"));
        // Neighbours may be equal, as the contacts with the same name stand next to each other.
        for (int row = 1; row < names.size(); ++row)
            QVERIFY(names.at(row - 1).localeAwareCompare(names.at(row)) <= 0);
        QVERIFY(window.grab().save(picturePath("window")));

        QTest::keyClicks(window.searchField(), QStringLiteral("pri"));
        // Only the three contacts named Priya Raman match "pri". There is no waiting, so the
        // filter has to act with each key press.
        QCOMPARE(list->rowCount(), 3);
        settle();
        QVERIFY(window.grab().save(picturePath("window-search")));

        // A search that finds nobody says so instead of showing an empty list.
        QTest::keyClicks(window.searchField(), QStringLiteral("xyz"));
        // The keys add to what is already in the field, so the search is now "prixyz".
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(window.nobodyLabel()->isVisible());
        QVERIFY(window.nobodyLabel()->text().contains(QStringLiteral("prixyz")));
        QVERIFY(window.grab().save(picturePath("window-nobody")));
        // Three times, to take away "xyz" and leave "pri". The list is back with Priya in its
        // first row, which the Return key below opens.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window.searchField(), Qt::Key_Backspace);
        QVERIFY(window.personsView()->isVisible());

        // Enter on a row opens that person; the action opens the merge dialog over the same model.
        window.personsView()->setFocus();
        window.personsView()->setCurrentIndex(list->index(0, 0));
        QTest::keyClick(window.personsView(), Qt::Key_Return);
        auto *details = window.findChild<PersonDetailsDialog *>();
        QVERIFY(details);
        QCOMPARE(details->windowTitle(), QStringLiteral("Priya Raman"));
        window.findDuplicatesAction()->trigger();
        auto *merge = window.findChild<MergeDialog *>();
        QVERIFY(merge);
        QTRY_VERIFY(qobject_cast<MergeDelegate *>(merge->findChild<QListView *>()->itemDelegate()));

        // The list follows the folder: a new card shows up in its place.
        window.searchField()->clear();
        // Written while the window is open. The search had to be cleared first, as "pri" would
        // hide the new person.
        const QString cards = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/amicorvcard/");
        QVERIFY(writeFile(cards + QStringLiteral("home/bea.vcf"), card(QStringLiteral("Bea Lindqvist"), {"bea@home.example"})));
        QTRY_COMPARE(list->rowCount(), 11);
        // Ada is in row 0 and the two Anas in rows 1 and 2, so Bea belongs in row 3.
        QCOMPARE(list->index(1, 0).data().toString(), QStringLiteral("Ana Müller"));
        QCOMPARE(list->index(3, 0).data().toString(), QStringLiteral("Bea Lindqvist"));
    }

    // Runs last: it adds a card that the other views would count.
    void mergeDialogByRules()
    {
        const QString cards = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/amicorvcard/");
        // Matches the card in work by its address and by the same name in another order and case,
        // but the one in home by the name alone. The three reasons expected below come from these
        // pairs.
        QVERIFY(writeFile(cards + QStringLiteral("phone/ana.vcf"), card(QStringLiteral("müller, ana"), {"ana@work.example"})));
        PersonsModel model;
        MergeDialog dialog;
        // Set before showMergeDialog() hands over the model, so that the search uses these rules.
        dialog.setDuplicateRules(DuplicatesFinder::NameRule | DuplicatesFinder::EmailRule | DuplicatesFinder::NormalizedNameRule);
        QListView *view = nullptr;
        showMergeDialog(&dialog, &model, &view);
        if (QTest::currentTestFailed())
            return;
        auto *delegate = qobject_cast<MergeDelegate *>(view->itemDelegate());

        const QAbstractItemModel *duplicates = view->model();
        QModelIndex ana;
        for (int row = 0; row < duplicates->rowCount(); ++row) {
            // The case is ignored because the group may carry the name of any of its contacts,
            // "Ana Müller" or "müller, ana". None of the other groups' names contains "ana".
            if (duplicates->index(row, 0).data().toString().contains(QStringLiteral("ana"), Qt::CaseInsensitive))
                ana = duplicates->index(row, 0);
        }
        QVERIFY(ana.isValid());
        QCOMPARE(duplicates->rowCount(ana), 3);
        view->setCurrentIndex(ana);
        settle();
        auto *reasons = qobject_cast<QLabel *>(delegate->extender(ana));
        QVERIFY(reasons);
        // The reasons are translated, so their wording is compared in the English run only; the
        // group and its picture are checked in both.
        if (english()) {
            QVERIFY(reasons->text().contains(QStringLiteral(": Similar name, E-mail<br/>")));
            QVERIFY(reasons->text().contains(QStringLiteral(": Similar name<br/>")));
            QVERIFY(reasons->text().contains(QStringLiteral("Ana Müller: Name<br/>")));
        }
        QVERIFY(dialog.grab().save(picturePath("merge-rules")));
    }
};

QTEST_MAIN(WidgetsRenderTest)
#include "tst_widgetsrender.moc"
