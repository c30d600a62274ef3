// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML people app's main document over a folder of cards with photos: rendered
// offscreen to a picture for a person to look at, and checked by its structure.

#include "qmltestsupport.h"

#include <QtCore/QDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

using namespace QmlTest;

class PeopleQmlAppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(clearFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QVERIFY(writeCard(QStringLiteral("ada.vcf"), {"Ada Lovelace", {"ada@example.org", "ada@analytical.example"}, {"+44 20 7946 0001"},
                                                      picture(QSize(120, 160), QColor(0x3d, 0x7e, 0xa6))}));
        QVERIFY(writeCard(QStringLiteral("grace.vcf"), {"Grace Hopper", {"grace@navy.example"}, {}, picture(QSize(160, 160), QColor(0xc0, 0x5a, 0x3c))}));
        QVERIFY(writeCard(QStringLiteral("alan.vcf"), {"Alan Turing", {}, {"+44 161 496 0000"}, {}}));
        QVERIFY(writeCard(QStringLiteral("work/bob.vcf"), {"bob", {"bob@example.org"}, {}, {}}));
        QVERIFY(writeCard(QStringLiteral("zoe.vcf"), {"Zoë Müller", {"zoe@example.org"}, {}, picture(QSize(200, 120), QColor(0x6a, 0x9a, 0x3a))}));

        m_engine.load(QUrl::fromLocalFile(QStringLiteral(PEOPLEQML_MAIN)));
        QCOMPARE(m_engine.rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_list = m_window->findChild<QQuickItem *>(QStringLiteral("personList"));
        QVERIFY(m_list);
    }

    void listsPersonsSortedByName()
    {
        QTRY_COMPARE(rowTexts(), (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("Alan Turing"), QStringLiteral("bob"),
                                              QStringLiteral("Grace Hopper"), QStringLiteral("Zoë Müller")}));
        QTRY_COMPARE(avatarStatus(row(0)), 1); // Image.Ready: Ada has a photo
        QVERIFY(avatarStatus(row(1)) != 1);    // Alan has none: his initial shows
    }

    void showsTheSelectedPerson()
    {
        m_list->setProperty("currentIndex", 0);
        QObject *details = m_window->findChild<QObject *>(QStringLiteral("personDetails"));
        QVERIFY(details);
        QTRY_COMPARE(details->findChild<QObject *>(QStringLiteral("detailsName"))->property("text").toString(),
                     QStringLiteral("Ada Lovelace"));
        QCOMPARE(details->property("emails").toStringList(),
                 (QStringList{QStringLiteral("ada@example.org"), QStringLiteral("ada@analytical.example")}));
        QCOMPARE(details->property("phones").toStringList(), QStringList{QStringLiteral("+44 20 7946 0001")});
        QCOMPARE(details->findChild<QObject *>(QStringLiteral("personActions"))->property("count").toInt(), 3);
        QTRY_COMPARE(avatarStatus(details->findChild<QObject *>(QStringLiteral("detailsAvatar"))), 1);

        // For a person to look at: names, avatars, details and actions.
        const QImage shot = m_window->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QStringLiteral(PEOPLEQML_PICTURE)));
    }

    void searchFiltersTheList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("part of a name, other case") << QStringLiteral("LOVE") << QStringList{QStringLiteral("Ada Lovelace")};
        QTest::newRow("letters inside a name") << QStringLiteral("an") << QStringList{QStringLiteral("Alan Turing")};
        QTest::newRow("nobody") << QStringLiteral("xyz") << QStringList();
    }
    void searchFiltersTheList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QObject *search = m_window->findChild<QObject *>(QStringLiteral("searchField"));
        search->setProperty("text", text);
        QTRY_COMPARE(rowTexts(), shown);
        search->setProperty("text", QString());
        QTRY_COMPARE(m_list->property("count").toInt(), 5);
    }

    void followsTheCardFolder()
    {
        QVERIFY(writeCard(QStringLiteral("charles.vcf"), {"Charles Babbage", {}, {}, {}}));
        // The count changes before the new delegates exist: wait for the rows themselves.
        QTRY_COMPARE(rowTexts(), (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("Alan Turing"), QStringLiteral("bob"),
                                              QStringLiteral("Charles Babbage"), QStringLiteral("Grace Hopper"), QStringLiteral("Zoë Müller")}));
        QVERIFY(QFile::remove(cardFolder() + QStringLiteral("/work/bob.vcf")));
        QTRY_COMPARE(rowTexts(), (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("Alan Turing"), QStringLiteral("Charles Babbage"),
                                              QStringLiteral("Grace Hopper"), QStringLiteral("Zoë Müller")}));
    }

private:
    QQuickItem *row(int index) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }
    QStringList rowTexts() const
    {
        QStringList texts;
        for (int i = 0; i < m_list->property("count").toInt(); ++i)
            texts.append(row(i) ? row(i)->property("text").toString() : QString());
        return texts;
    }
    static int avatarStatus(const QObject *avatar)
    {
        const QObject *picture = avatar ? avatar->findChild<QObject *>(QStringLiteral("picture")) : nullptr;
        return picture ? picture->property("status").toInt() : -1;
    }

    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_list = nullptr;
};

QTEST_MAIN(PeopleQmlAppTest)
#include "tst_peopleqmlapp.moc"
