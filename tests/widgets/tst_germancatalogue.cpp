// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs with LANG=de_DE.UTF-8 (see CMakeLists.txt): the catalogues of the widgets library
// and of the people app load for the system locale, and the dialogs speak German.
#include <apptranslations.h>
#include <contacteditordialog.h>
#include <mergedialog.h>
#include <peoplewindow.h>
#include <personmanager.h>
#include <personsmodel.h>
#include <vxtranslatabletext.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Amicor;

// Compares visible texts with their German wording, from the widgets library, the people app and
// Qt's own buttons. QTest runs initTestCase() first, where the person database gets its place, the
// locale is confirmed and the app's translations are installed; the two test functions then build
// real dialogs and a window and read their labels.
class GermanCatalogueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        // A failure here makes QTest skip the test functions, so a wrong locale shows up once and
        // not as a row of wrong texts.
        QCOMPARE(QLocale().language(), QLocale::German);
        installAppTranslations();
    }

    void widgetsSpeakGerman()
    {
        MergeDialog merge;
        QCOMPARE(merge.windowTitle(), QStringLiteral("Duplikate verwalten"));
        QStringList rules;
        // The whole list is compared below, so the order in which the boxes are found counts as
        // well as their texts.
        for (const QCheckBox *box : merge.findChildren<QCheckBox *>())
            rules.append(box->text());
        QCOMPARE(rules, (QStringList{"Gleicher Name", "Gleiche E-Mail-Adresse", "Gleiche Telefonnummer", "Ähnlicher Name", "Spitzname"}));
        // Qt's own catalogue: the standard buttons.
        QCOMPARE(merge.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));

        ContactEditorDialog editor;
        QCOMPARE(editor.windowTitle(), QStringLiteral("Neuer Kontakt"));
        QStringList names;
        for (const QLineEdit *edit : editor.findChildren<QLineEdit *>())
            names.append(edit->accessibleName());
        // One field is enough here; on failure the message lists the names that were found.
        QVERIFY2(names.contains(QStringLiteral("Straße")), qPrintable(names.join(u',')));

        // Written by the actions plug-in, shown by the person view.
        QCOMPARE(vxTranslatableInContext("amicor6", "@info", "No application is set up to open %1 links.").subs(QStringLiteral("mailto")).toString(),
                 QStringLiteral("Kein Programm ist eingerichtet, um mailto-Verweise zu öffnen."));
    }

    void appSpeaksGerman()
    {
        PeopleWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Personen"));
        QCOMPARE(window.searchField()->placeholderText(), QStringLiteral("Nach Name, E-Mail oder Nummer suchen"));
        QCOMPARE(window.newContactAction()->text(), QStringLiteral("Neuer Kontakt …"));
        // The model is filled from the event loop, so the count is read only once loading has
        // ended.
        QTRY_VERIFY(window.personsModel()->isInitialized());
        QCOMPARE(window.countLabel()->text(), QStringLiteral("0 Personen"));
        window.searchField()->setText(QStringLiteral("Ada"));
        QCOMPARE(window.nobodyLabel()->text(), QStringLiteral("Niemand passt zu „Ada“"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(GermanCatalogueTest)
#include "tst_germancatalogue.moc"
