// SPDX-License-Identifier: LGPL-2.1-or-later
// The people app's window under a real X server, driven as a user drives it: Xvfb, started
// by the test (and killed with it), the xcb platform, and real key events from xdotool
// (XTEST). Skipped, with the reason, where Xvfb or xdotool can't run.
#include <contacteditordialog.h>
#include <mergedialog.h>
#include <peoplewindow.h>
#include <persondetailsdialog.h>
#include <personsmodel.h>
#include <personssortfilterproxymodel.h>

#include <testfiles.h>
#include <xvfbserver.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>

using XvfbServer::xdotool;

namespace
{
QString s_skipReason;

QByteArray card(const QString &name, const QString &email, const QString &number)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() + "\r\nEMAIL:" + email.toUtf8() + "\r\nTEL:" + number.toUtf8()
        + "\r\nEND:VCARD\r\n";
}
} // namespace

class PeopleAppX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!s_skipReason.isEmpty())
            QSKIP(qPrintable(s_skipReason));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString cards = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/amicorvcard/");
        QVERIFY(clearFolder(cards));
        QVERIFY(writeFile(cards + QStringLiteral("priya.vcf"), card(QStringLiteral("Priya Raman"), QStringLiteral("priya@home.example"), QStringLiteral("+44 20 7946 0100"))));
        QVERIFY(writeFile(cards + QStringLiteral("ana.vcf"), card(QStringLiteral("Ana Müller"), QStringLiteral("ana@example.org"), QStringLiteral("030 1234567"))));
        QVERIFY(writeFile(cards + QStringLiteral("anna.vcf"), card(QStringLiteral("Anna Schmidt"), QStringLiteral("anna@example.org"), QStringLiteral("040 7654321"))));
        QVERIFY(writeFile(cards + QStringLiteral("lars.vcf"), card(QStringLiteral("Lars Nilsson"), QStringLiteral("lars@example.se"), QStringLiteral("+46 8 123 456"))));
    }

    void keyboardOnly()
    {
        PeopleWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.personsModel()->isInitialized());
        QTRY_COMPARE(window.sortedModel()->rowCount(), 4);
        // No window manager: the test gives the window the input focus, as one would.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())}));
        QTRY_VERIFY(window.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), window.searchField());

        // "mul" finds Müller, without the accent.
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("mul")}));
        QTRY_COMPARE(window.searchField()->text(), QStringLiteral("mul"));
        QTRY_COMPARE(window.sortedModel()->rowCount(), 1);
        QCOMPARE(window.sortedModel()->index(0, 0).data().toString(), QStringLiteral("Ana Müller"));

        // Escape clears; an e-mail domain finds its two holders.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(window.searchField()->text().isEmpty());
        QCOMPARE(window.sortedModel()->rowCount(), 4);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("example.org")}));
        QTRY_COMPARE(window.sortedModel()->rowCount(), 2);

        // Down into the list, Down again, Return opens that person.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        QTRY_COMPARE(QApplication::focusWidget(), window.personsView());
        QCOMPARE(window.personsView()->currentIndex().row(), 0);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        QTRY_COMPARE(window.personsView()->currentIndex().row(), 1);
        const QString second = window.personsView()->currentIndex().data().toString();
        QCOMPARE(second, QStringLiteral("Anna Schmidt"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY(window.findChild<Amicor::PersonDetailsDialog *>());
        auto *details = window.findChild<Amicor::PersonDetailsDialog *>();
        QCOMPARE(details->windowTitle(), second);
        QTRY_VERIFY(details->isVisible());
        details->close();

        // Up from the first row goes back to the search.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())}));
        window.personsView()->setFocus();
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Up")}));
        QTRY_COMPARE(QApplication::focusWidget(), window.searchField());

        // Ctrl+N makes a contact, Ctrl+D finds duplicates.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")}));
        QTRY_VERIFY(window.findChild<Amicor::ContactEditorDialog *>());
        window.findChild<Amicor::ContactEditorDialog *>()->close();
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+d")}));
        QTRY_VERIFY(window.findChild<Amicor::MergeDialog *>());
        window.findChild<Amicor::MergeDialog *>()->close();
    }

    void deleteAsksFirst()
    {
        PeopleWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.sortedModel()->rowCount(), 4);
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("lars")}));
        QTRY_COMPARE(window.sortedModel()->rowCount(), 1);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        QTRY_COMPARE(QApplication::focusWidget(), window.personsView());

        // Delete asks; the question is answered with the keyboard too: Escape first, then Yes.
        // The question runs an event loop of its own: a timer that looks for it answers it.
        QString question;
        const auto answer = [&question](const char *key) {
            auto *poll = new QTimer;
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, poll, [poll, &question, key] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                    return;
                poll->deleteLater();
                poll->stop();
                question = box->text();
                // Without a window manager nobody gives the new window the focus.
                QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(box->winId())}));
                QVERIFY(xdotool({QStringLiteral("key"), QLatin1String(key)}));
            });
            poll->start();
        };
        answer("Escape");
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Delete")}));
        QTRY_COMPARE(question, QStringLiteral("Delete the card of Lars Nilsson?"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(window.personsModel()->rowCount(), 4);

        question.clear();
        // Cancel is the default button: Yes takes its mnemonic.
        answer("alt+y");
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window.winId())}));
        QTRY_COMPARE(QApplication::focusWidget(), window.personsView());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Delete")}));
        QTRY_VERIFY(!question.isEmpty());
        QTRY_COMPARE(window.personsModel()->rowCount(), 3);
        QVERIFY(!QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                               + QStringLiteral("/amicorvcard/lars.vcf")));
    }
};

int main(int argc, char **argv)
{
    QProcess server;
    if (!XvfbServer::startXvfb(&server, &s_skipReason))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PeopleAppX11Test test;
    const int failures = QTest::qExec(&test, argc, argv);
    server.kill();
    server.waitForFinished();
    return failures;
}

#include "tst_peopleapp_x11.moc"
