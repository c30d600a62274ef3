// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML person element and the actions model, made by the engine from the module in
// the build tree, over the vCard source and the e-mail and call actions plug-in.

#include "qmltestsupport.h"

#include <personsmodel.h>

#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QIcon>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace QmlTest;

// Runs the person element and the actions model as QML would: each test compiles a one-line
// document in the shared engine, then reads and writes the object through property names and the
// meta-object. The set-up writes three cards into an emptied data folder and maps each name to its
// person URI in m_uris, from which the tests take what they assign to personUri. URLs opened by
// actions end up in m_opened. The cards on disk are shared too, so a test that rewrites one has to
// put it back and wait until the change is seen.
static const QByteArray header = "import QtQml\nimport org.vantor.people 1.0\n";

// The expected row counts follow from these cards: Ada has an address and a number and gets two
// actions, Bob has neither and gets none, Eve has an address only and gets one.
static const Card ada{"Ada Lovelace", {"ada@example.org"}, {"+44 20 1234"}, {}};
static const Card bob{"Bob", {}, {}, {}};
static const Card eve{"Eve", {"eve@example.org"}, {}, {}};

class QmlPersonDataTest : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Stands in for the desktop's mail and phone handlers.
    void openUrl(const QUrl &url) { m_opened.append(url); }

private Q_SLOTS:
    void initTestCase()
    {
        // Cards left from an earlier run would break the exact count of three persons below.
        QVERIFY(clearFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QVERIFY(writeCard(QStringLiteral("ada.vcf"), ada));
        QVERIFY(writeCard(QStringLiteral("bob.vcf"), bob));
        QVERIFY(writeCard(QStringLiteral("eve.vcf"), eve));

        // A theme with the e-mail icon only: the call action's icon has no theme name.
        const QString theme = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/icons/test");
        QVERIFY(writeFile(theme + QStringLiteral("/index.theme"),
                          "[Icon Theme]\nName=test\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n"));
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/actions")));
        QVERIFY(picture(QSize(16, 16), Qt::black).save(theme + QStringLiteral("/16x16/actions/mail-message-new.png")));
        // The search path is the folder that holds the theme, ".../icons", and the theme name
        // "test" is then looked up below it.
        QIcon::setThemeSearchPaths({QFileInfo(theme).absolutePath()});
        QIcon::setThemeName(QStringLiteral("test"));
        // Qt calls the handler by its name, so openUrl has to stay a slot that takes one QUrl.
        // Without the handlers, triggering an action would start real desktop programs.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("tel"), this, "openUrl");

        // The row count is compared without waiting, so the model must have all persons as soon as
        // it is created.
        m_persons.reset(create(m_engine, header + "PersonsModel {}"));
        QVERIFY(m_persons);
        const auto *model = qobject_cast<QAbstractItemModel *>(m_persons.get());
        QCOMPARE(model->rowCount(), 3);
        for (const QString &name : {QStringLiteral("Ada Lovelace"), QStringLiteral("Bob"), QStringLiteral("Eve")}) {
            m_uris.insert(name, rowData(model, name, Amicor::PersonsModel::PersonUriRole).toString());
            // An empty URI means "nobody" to the elements, so a person without one would silently
            // turn the later tests into tests of the empty case.
            QVERIFY(!m_uris.value(name).isEmpty());
        }
    }
    void cleanupTestCase()
    {
        // Qt holds this object as the handler, so it must be unregistered before the object is
        // destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
    }

    void personUriChanges_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("signals");
        QTest::newRow("a person") << QString() << QStringLiteral("Ada Lovelace") << 1;
        QTest::newRow("the same person again") << QStringLiteral("Ada Lovelace") << QStringLiteral("Ada Lovelace") << 0;
        QTest::newRow("another person") << QStringLiteral("Ada Lovelace") << QStringLiteral("Bob") << 1;
        QTest::newRow("nobody") << QStringLiteral("Ada Lovelace") << QString() << 1;
    }
    // Sets the first person before the spies exist, so that only the step from one person to the
    // next is counted.
    void personUriChanges()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, signals);
        const std::unique_ptr<QObject> element(create(m_engine, header + "PersonData {}"));
        QVERIFY(element);
        element->setProperty("personUri", m_uris.value(from));
        const auto *before = element->property("person").value<QObject *>();
        // Becomes null when the person object is deleted. No event loop runs before the check, so
        // the element has to delete the old object within the assignment; one merely scheduled for
        // deletion would still be found. When the row starts from nobody, the guard is null from
        // the beginning.
        QPointer<const QObject> guard(before);
        QSignalSpy personChanged(element.get(), SIGNAL(personChanged()));
        QSignalSpy photoChanged(element.get(), SIGNAL(photoImageProviderUriChanged()));

        element->setProperty("personUri", m_uris.value(to));
        QCOMPARE(personChanged.count(), signals);
        QCOMPARE(photoChanged.count(), signals);
        auto *person = element->property("person").value<QObject *>();
        QCOMPARE(person == nullptr, to.isEmpty());
        if (person)
            QCOMPARE(person->property("name").toString(), to);
        if (signals > 0)
            QVERIFY2(!guard, "the previous person object is deleted");
    }

    void photoUrlForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a person") << QStringLiteral("Ada Lovelace");
        QTest::newRow("nobody") << QString();
    }
    // Checks that the URL carries the person URI in Base64 before the "#" and a number after it.
    // For nobody the Base64 part is empty, which the pattern's "*" allows.
    void photoUrlForm()
    {
        QFETCH(QString, name);
        const std::unique_ptr<QObject> element(create(m_engine, header + "PersonData {}"));
        QVERIFY(element);
        const QString uri = m_uris.value(name);
        element->setProperty("personUri", uri);
        static const QRegularExpression form(QStringLiteral("^image://amicor-avatar/([A-Za-z0-9+/]*=*)#(\\d+)$"));
        // Reading the property twice must give two URLs that differ only in the number after "#".
        // QML caches images by URL, so a repeated URL could go on showing an old picture.
        const QString first = element->property("photoImageProviderUri").toString();
        const QString second = element->property("photoImageProviderUri").toString();
        const QRegularExpressionMatch match = form.match(first);
        QVERIFY2(match.hasMatch(), qPrintable(first));
        QCOMPARE(QByteArray::fromBase64(match.captured(1).toLatin1()), uri.toUtf8());
        QVERIFY(second != first);
        QCOMPARE(second.left(second.indexOf(QLatin1Char('#'))), first.left(first.indexOf(QLatin1Char('#'))));
    }

    // Renames Eve on disk while an element shows her: the same person stays set, so only the photo
    // signal may come, but the name read through the person must be the new one.
    void contactChangeAnnouncesNewAvatar()
    {
        const std::unique_ptr<QObject> element(create(m_engine, header + "PersonData {}"));
        QVERIFY(element);
        element->setProperty("personUri", m_uris.value(QStringLiteral("Eve")));
        QSignalSpy personChanged(element.get(), SIGNAL(personChanged()));
        QSignalSpy photoChanged(element.get(), SIGNAL(photoImageProviderUriChanged()));
        QVERIFY(writeCard(QStringLiteral("eve.vcf"), {"Eve Renamed", eve.emails, {}, {}}));
        // The change arrives through the event loop, which this macro keeps running until the
        // condition holds or its time is up. More than one signal is accepted.
        QTRY_VERIFY(photoChanged.count() > 0);
        QCOMPARE(personChanged.count(), 0);
        QCOMPARE(element->property("person").value<QObject *>()->property("name").toString(), QStringLiteral("Eve Renamed"));
        QVERIFY(writeCard(QStringLiteral("eve.vcf"), eve));
        // Waiting for the old name keeps the renamed card from reaching the next test.
        QTRY_COMPARE(element->property("person").value<QObject *>()->property("name").toString(), QStringLiteral("Eve"));
    }

    void actionRows()
    {
        const std::unique_ptr<QObject> element(create(m_engine, header + "PersonActions {}"));
        QVERIFY(element);
        auto *model = qobject_cast<QAbstractItemModel *>(element.get());
        element->setProperty("personUri", m_uris.value(QStringLiteral("Ada Lovelace")));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(element->property("count").toInt(), 2);
        // The model is a flat list: a row has no children of its own.
        QCOMPARE(model->rowCount(model->index(0, 0)), 0);

        // QML finds roles by these names. The plain numbers 257 to 259 are Qt::UserRole (256) plus
        // 1 to 3, so reordering the roles in the model fails here.
        const QHash<int, QByteArray> roles = model->roleNames();
        QCOMPARE(roles.value(Qt::DisplayRole), QByteArray("display"));
        QCOMPARE(roles.value(Qt::ToolTipRole), QByteArray("toolTip"));
        QCOMPARE(roles.value(257), QByteArray("iconName"));
        QCOMPARE(roles.value(258), QByteArray("action"));
        QCOMPARE(roles.value(259), QByteArray("actionType"));

        const QModelIndex email = model->index(0, 0);
        const QModelIndex call = model->index(1, 0);
        QCOMPARE(email.data(Qt::DisplayRole).toString(), QStringLiteral("Send e-mail"));
        QVERIFY(email.data(Qt::ToolTipRole).toString().contains(QLatin1String("ada@example.org")));
        QCOMPARE(email.data(257).toString(), QStringLiteral("mail-message-new"));
        QCOMPARE(call.data(257).toString(), QString());
        QCOMPARE(email.data(259).toInt(), 3); // SendEmailAction
        QCOMPARE(call.data(259).toInt(), 1);  // AudioCallAction
        auto *action = qobject_cast<QAction *>(email.data(258).value<QObject *>());
        QVERIFY(action);
        // The action belongs to the element and is deleted with it at the latest, so a pointer
        // taken from the model must not outlive the element.
        QCOMPARE(action->parent(), element.get());
        // One past the last role, and below one past the last row: both must give an invalid
        // value.
        QVERIFY(!email.data(260).isValid());
        QVERIFY(!model->index(2, 0).data(Qt::DisplayRole).isValid());
    }

    // Each row: the person set first, the one set next, and what the model announces.
    void personChangesReset_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("rows");
        QTest::newRow("a person") << QString() << QStringLiteral("Ada Lovelace") << 1 << 2;
        QTest::newRow("the same person again") << QStringLiteral("Ada Lovelace") << QStringLiteral("Ada Lovelace") << 0 << 2;
        QTest::newRow("nobody") << QStringLiteral("Ada Lovelace") << QString() << 1 << 0;
        QTest::newRow("a person after nobody") << QString() << QStringLiteral("Eve") << 1 << 1;
        // Ends with no rows just as "nobody" does, though a person is set.
        QTest::newRow("a person without actions") << QStringLiteral("Ada Lovelace") << QStringLiteral("Bob") << 1 << 0;
    }
    void personChangesReset()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, resets);
        QFETCH(int, rows);
        const std::unique_ptr<QObject> element(create(m_engine, header + "PersonActions {}"));
        QVERIFY(element);
        auto *model = qobject_cast<QAbstractItemModel *>(element.get());
        element->setProperty("personUri", m_uris.value(from));
        // The count signal is expected only if the number of rows differs from this one. From Ada
        // to Bob it goes from 2 to 0, so one signal is due; setting Ada again leaves it at 2, so
        // none is.
        const int rowsBefore = model->rowCount();
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy personChanged(element.get(), SIGNAL(personChanged()));
        QSignalSpy countChanged(element.get(), SIGNAL(countChanged()));

        element->setProperty("personUri", m_uris.value(to));
        QCOMPARE(reset.count(), resets);
        QCOMPARE(personChanged.count(), from == to ? 0 : 1);
        QCOMPARE(model->rowCount(), rows);
        QCOMPARE(element->property("count").toInt(), rows);
        QCOMPARE(countChanged.count(), rows != rowsBefore ? 1 : 0);
    }

    // A change of the person's contacts rebuilds the list; count follows and says so.
    void contactChangeRebuilds()
    {
        const std::unique_ptr<QObject> element(create(m_engine, header + "PersonActions {}"));
        QVERIFY(element);
        element->setProperty("personUri", m_uris.value(QStringLiteral("Eve")));
        QCOMPARE(element->property("count").toInt(), 1);
        QSignalSpy personChanged(element.get(), SIGNAL(personChanged()));
        QSignalSpy countChanged(element.get(), SIGNAL(countChanged()));

        // Each address makes an action of its own, so the second one takes the count from 1 to 2.
        QVERIFY(writeCard(QStringLiteral("eve.vcf"), {eve.name, {"eve@example.org", "eve@work.example"}, {}, {}}));
        QTRY_COMPARE(element->property("count").toInt(), 2);
        // Exactly one signal: a rebuild that announced an emptied list before the filled one would
        // fail here.
        QCOMPARE(countChanged.count(), 1);
        QCOMPARE(personChanged.count(), 0);
        QVERIFY(writeCard(QStringLiteral("eve.vcf"), eve));
        QTRY_COMPARE(element->property("count").toInt(), 1);
    }

    void triggerAction_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QUrl>("opened");
        QTest::newRow("first row") << 0 << QUrl(QStringLiteral("mailto:ada@example.org"));
        // The number is written "+44 20 1234" on the card; the spaces are gone from the URL.
        QTest::newRow("last row") << 1 << QUrl(QStringLiteral("tel:+44201234"));
        // An empty URL stands for a row that does not exist: nothing may be opened and a warning
        // is due.
        QTest::newRow("one past the end") << 2 << QUrl();
        QTest::newRow("negative") << -1 << QUrl();
    }
    void triggerAction()
    {
        QFETCH(int, row);
        QFETCH(QUrl, opened);
        const std::unique_ptr<QObject> element(create(m_engine, header + "PersonActions {}"));
        QVERIFY(element);
        element->setProperty("personUri", m_uris.value(QStringLiteral("Ada Lovelace")));
        // The list is shared by all data rows, so what the row before opened has to go first.
        m_opened.clear();
        // Has to be announced before the call, and the test fails if the warning does not come.
        // The text must match exactly, including the space before the full stop.
        if (opened.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("no action in row %1 . Actions available: 2").arg(row)));
        // True only says that the method was found and called with an int, so it is expected for
        // rows out of range as well. The URL must have been opened by the time the call returns,
        // as the next check does not wait.
        QVERIFY(QMetaObject::invokeMethod(element.get(), "triggerAction", Q_ARG(int, row)));
        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{opened});
    }

private:
    // Declared before m_persons, so it is destroyed after it: the engine must outlive the objects
    // made from it.
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_persons;
    // A name that is not in the hash also gives an empty string, so a misspelt name in a data row
    // would be taken for nobody.
    QHash<QString, QString> m_uris; // by name; "" for no person
    QList<QUrl> m_opened;
};

// Icons and desktop services need a GUI application, so the guiless variant would not do here.
QTEST_MAIN(QmlPersonDataTest)
#include "tst_qmlpersondata.moc"
