// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML people app under a real X server, driven as a user drives it: Xvfb, started by
// the test and killed with it, the xcb platform, and real key events from xdotool.
// Skipped, with the reason, where Xvfb or xdotool can't run.

#include "qmltestsupport.h"

#include <xvfbserver.h>

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace QmlTest;
using XvfbServer::xdotool;

static QString s_skipReason;

class PeopleQmlAppX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!s_skipReason.isEmpty())
            QSKIP(qPrintable(s_skipReason));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(clearFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QVERIFY(writeCard(QStringLiteral("priya.vcf"), {"Priya Raman", {"priya@home.example"}, {"+44 20 7946 0100"}, {}}));
        QVERIFY(writeCard(QStringLiteral("ana.vcf"), {"Ana Müller", {"ana@example.org"}, {"030 1234567"}, {}}));
        QVERIFY(writeCard(QStringLiteral("anna.vcf"), {"Anna Schmidt", {"anna@example.org"}, {"040 7654321"}, {}}));
        QVERIFY(writeCard(QStringLiteral("lars.vcf"), {"Lars Nilsson", {"lars@example.se"}, {"+46 8 123 456"}, {}}));
    }

    void keyboardOnly()
    {
        QQmlApplicationEngine engine;
        engine.load(QUrl::fromLocalFile(QStringLiteral(PEOPLEQML_MAIN)));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto item = [window](const char *name) { return window->findChild<QQuickItem *>(QLatin1String(name)); };
        QQuickItem *search = item("searchField");
        QQuickItem *list = item("personList");
        QTRY_COMPARE(list->property("count").toInt(), 4);
        // No window manager: the test gives the window the input focus, as one would.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())}));
        QTRY_VERIFY(window->isActive());
        QTRY_VERIFY(search->hasActiveFocus());

        // "mul" finds Müller, without the accent.
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("mul")}));
        QTRY_COMPARE(search->property("text").toString(), QStringLiteral("mul"));
        QTRY_COMPARE(list->property("count").toInt(), 1);

        // Escape clears; an e-mail domain finds its two holders.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(search->property("text").toString().isEmpty());
        QTRY_COMPARE(list->property("count").toInt(), 4);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("example.org")}));
        QTRY_COMPARE(list->property("count").toInt(), 2);

        // Down into the list shows the first person, Down the second; Return moves to it.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        QTRY_VERIFY(list->hasActiveFocus());
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ana Müller"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Anna Schmidt"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY(item("personDetails")->hasActiveFocus());

        // Escape there goes back to the search; Down returns to the row left, and Up from
        // the first row goes back to the search.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(search->hasActiveFocus());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
        QTRY_VERIFY(list->hasActiveFocus());
        QCOMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Anna Schmidt"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Up")}));
        QTRY_COMPARE(item("detailsName")->property("text").toString(), QStringLiteral("Ana Müller"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Up")}));
        QTRY_VERIFY(search->hasActiveFocus());
    }
};

int main(int argc, char **argv)
{
    QProcess server;
    if (!XvfbServer::startXvfb(&server, &s_skipReason))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    PeopleQmlAppX11Test test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failures = QTest::qExec(&test, argc, argv);
    server.kill();
    server.waitForFinished();
    return failures;
}

#include "tst_peopleqmlapp_x11.moc"
