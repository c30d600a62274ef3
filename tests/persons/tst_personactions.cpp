// SPDX-License-Identifier: LGPL-2.1-or-later
#include <personactions.h>
#include <personmanager.h>
#include <personpluginmanager.h>

#include <fakedatasource.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaEnum>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtTest/QTest>

using namespace Amicor;

namespace
{
// The scheme "fake" is also the id under which initTestCase() registers the data source, which is
// how these contacts are found.
const QString adaUri = QStringLiteral("fake:/ada");
const QString bobUri = QStringLiteral("fake:/bob");
const QString eveUri = QStringLiteral("fake:/eve");
// Text that would add a header and a body to a mailto: URL built by concatenation.
const QString trickyAddress = QStringLiteral("x?cc=evil@example.org&body=hi#frag");

// Keeps the order of the actions, so that comparing the lists checks order and count as well as
// wording.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (const QAction *action : actions)
        list.append(action->text());
    return list;
}
} // namespace

// Checks the actions offered for a person against a fake data source with three contacts.
// initTestCase() sets up the store, the source, an icon theme and URL handlers that lead back to
// openUrl(), so triggering an action is recorded in m_opened instead of starting a program. Some
// tests redirect the library paths to control which action plug-ins are found; init() puts the
// paths back before the next test.
class PersonActionsTest : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Stands in for the desktop's mail and phone handlers.
    void openUrl(const QUrl &url) { m_opened.append(url); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Passing the path here places the person database in the temporary directory.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        auto *source = new FakeDataSource(QStringLiteral("fake"));
        // Ada's list has three addresses but should give two mail actions: the third is the first
        // again with spaces around it. Bob has nothing to act on, and Eve has just the
        // single-value properties.
        source->initialContacts = {
            {adaUri, fakeContact({{AbstractContact::NameProperty, QStringLiteral("Ada")},
                                  {AbstractContact::AllEmailsProperty, QStringList{"ada@example.org", trickyAddress, " ada@example.org "}},
                                  {AbstractContact::AllPhoneNumbersProperty, QStringList{"+49 30 1234", "555-1234"}}})},
            {bobUri, fakeContact({{AbstractContact::NameProperty, QStringLiteral("Bob")}})},
            {eveUri, fakeContact({{AbstractContact::NameProperty, QStringLiteral("Eve")},
                                  {AbstractContact::EmailProperty, QStringLiteral("eve@example.org")},
                                  {AbstractContact::PhoneNumberProperty, QStringLiteral("+1 555 0100")}})},
        };
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), source}});
        // Saved before any test replaces the paths, for init() to restore.
        m_defaultPaths = QCoreApplication::libraryPaths();

        // A theme with the two icons, so that themed icons resolve and keep their names.
        const QString theme = m_dir.filePath(QStringLiteral("icons/test"));
        QVERIFY(QDir().mkpath(theme + QStringLiteral("/16x16/actions")));
        QFile index(theme + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The directory named in the index has to be the one created above, or the icons would not
        // be found.
        index.write("[Icon Theme]\nName=test\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
        // Closing writes the buffered text to disk before the theme is looked up.
        index.close();
        QImage pixels(16, 16, QImage::Format_ARGB32);
        pixels.fill(Qt::black);
        for (const char *name : {"mail-message-new", "call-start"})
            QVERIFY(pixels.save(theme + QStringLiteral("/16x16/actions/") + QLatin1String(name) + QStringLiteral(".png")));
        QIcon::setThemeSearchPaths({m_dir.filePath(QStringLiteral("icons"))});
        // The theme name is the name of its folder below the search path, icons/test.
        QIcon::setThemeName(QStringLiteral("test"));
        // The handler is called by method name, so openUrl() has to remain a slot or otherwise be
        // invokable.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("tel"), this, "openUrl");
    }

    // The handlers point at this object, so they are withdrawn before it is destroyed.
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));
    }

    // Qt Test calls this before each test function and each data row, so changed library paths and
    // recorded URLs don't leak into the next one.
    void init()
    {
        QCoreApplication::setLibraryPaths(m_defaultPaths);
        m_opened.clear();
    }

    // The numbers are written out rather than taken from the enum, so that a reordered or
    // renumbered enumerator fails here.
    void actionTypeKeys_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("text chat") << QByteArray("TextChatAction") << 0;
        QTest::newRow("audio call") << QByteArray("AudioCallAction") << 1;
        QTest::newRow("video call") << QByteArray("VideoCallAction") << 2;
        QTest::newRow("e-mail") << QByteArray("SendEmailAction") << 3;
        QTest::newRow("file") << QByteArray("SendFileAction") << 4;
        QTest::newRow("other is 100, not 5") << QByteArray("OtherAction") << 100;
    }
    void actionTypeKeys()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, value);
        const QMetaEnum types = QMetaEnum::fromType<ActionType>();
        QCOMPARE(types.scope(), "Amicor");
        QCOMPARE(types.name(), "ActionType");
        QCOMPARE(types.keyToValue(key.constData()), value);
        QCOMPARE(types.valueToKey(value), key.constData());
        // The qualified name shows that the type is known to the meta-type system; the other tests
        // read it back from the "actionType" property.
        QCOMPARE(QMetaType::fromType<ActionType>().name(), "Amicor::ActionType");
    }

    void contactActions()
    {
        QObject parent;
        const QList<QAction *> actions = actionsForPerson(adaUri, &parent);
        // Mail actions come before calls, each in the order of the contact's list. The label shows
        // the number as it was entered, spaces included.
        QCOMPARE(texts(actions), (QStringList{"Send e-mail", "Send e-mail", "Call +49 30 1234", "Call 555-1234"}));

        // Spaces are dropped from the number while the hyphen stays: "+49 30 1234" becomes
        // tel:+49301234 and "555-1234" is unchanged. In the tricky address "?" becomes %3F and "#"
        // becomes %23, as these would otherwise start a query or a fragment.
        const QList<QUrl> urls{QUrl(QStringLiteral("mailto:ada@example.org")),
                               QUrl(QStringLiteral("mailto:x%3Fcc=evil@example.org&body=hi%23frag")),
                               QUrl(QStringLiteral("tel:+49301234")), QUrl(QStringLiteral("tel:555-1234"))};
        const QList<ActionType> types{SendEmailAction, SendEmailAction, AudioCallAction, AudioCallAction};
        const QStringList icons{"mail-message-new", "mail-message-new", "call-start", "call-start"};
        // The expected lists have four entries each; the comparison of the texts above has already
        // ensured that there are four actions.
        for (int i = 0; i < actions.size(); ++i) {
            QAction *action = actions.at(i);
            // The caller's object owns the actions, so they are deleted along with it.
            QCOMPARE(action->parent(), &parent);
            QCOMPARE(action->property("actionType").value<ActionType>(), types.at(i));
            QCOMPARE(action->icon().name(), icons.at(i));
            QCOMPARE(action->data().toUrl(), urls.at(i));
            action->trigger(); // after actionsForPerson() returned
        }
        // Compared right after the triggers without running the event loop, so the handler has to
        // have been called directly and in order.
        QCOMPARE(m_opened, urls);

        // The address stays one path: no query, no fragment, no second recipient.
        const QUrl tricky = m_opened.at(1);
        QVERIFY(!tricky.hasQuery());
        QVERIFY(!tricky.hasFragment());
        // path() decodes the percent escapes, so the original text comes back whole.
        QCOMPARE(tricky.path(), trickyAddress);
        QVERIFY(actions.at(0)->toolTip().contains(QLatin1String("ada@example.org")));
    }

    // Eve has no list properties, so the single address and the single number have to be used
    // instead.
    void contactActionsFallBackToSingleValues()
    {
        QObject parent;
        const QList<QAction *> actions = actionsForPerson(eveUri, &parent);
        QCOMPARE(texts(actions), (QStringList{"Send e-mail", "Call +1 555 0100"}));
        QCOMPARE(actions.at(0)->data().toUrl(), QUrl(QStringLiteral("mailto:eve@example.org")));
        QCOMPARE(actions.at(1)->data().toUrl(), QUrl(QStringLiteral("tel:+15550100")));
    }

    void nothingToOffer_data()
    {
        QTest::addColumn<QString>("uri");
        // Bob exists but has nothing to contact him by; the other row has no person at all.
        QTest::newRow("person without addresses or numbers") << bobUri;
        QTest::newRow("invalid person") << QString();
    }
    void nothingToOffer()
    {
        QFETCH(QString, uri);
        QObject parent;
        QVERIFY(actionsForPerson(uri, &parent).isEmpty());
        // Objects created along the way and left on the parent would show here, even if the
        // returned list were empty.
        QVERIFY(parent.children().isEmpty());
    }

    // Ada has addresses and numbers, yet nothing is offered once no plug-in can be found. As
    // earlier tests have already loaded plug-ins from the default paths, this also shows that the
    // current paths count at each call.
    void noPlugins()
    {
        QTemporaryDir empty;
        QCoreApplication::setLibraryPaths({empty.path()});
        QObject parent;
        QVERIFY(actionsForPerson(adaUri, &parent).isEmpty());
    }

    void pluginOrderAndFailures()
    {
        // The test environment has to name a directory with the four prepared plug-ins; without it
        // the test fails here rather than passing on nothing.
        const QString root = qEnvironmentVariable("AMICOR_TEST_ACTION_ROOT");
        QVERIFY(!root.isEmpty());
        QCoreApplication::setLibraryPaths({root});

        // The "found plugin" lines are debug messages, which have to be enabled to appear. An
        // announced message that doesn't arrive fails the test.
        QLoggingCategory::setFilterRules(QStringLiteral("vt.people.core.debug=true"));
        // Each broken plug-in is skipped with one warning naming the file and the reason.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^found plugin .*persons_actions_1_first")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^could not load plugin .*persons_actions_2_unloadable")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^could not load plugin .*persons_actions_3_empty.*"
                                                                           "could not create a Amicor::AbstractPersonAction")));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^found plugin .*persons_actions_4_second")));

        QObject parent;
        const QList<QAction *> actions = actionsForPerson(adaUri, &parent);
        // Turns the extra debug output off again before the second call.
        QLoggingCategory::setFilterRules(QString());
        // The order follows the numbers in the file names, and the broken plug-ins 2 and 3 don't
        // keep 4 from being used.
        QCOMPARE(texts(actions), (QStringList{"first Ada", "second Ada"}));
        QCOMPARE(actions.at(0)->property("actionType").value<ActionType>(), OtherAction);

        // Actions may call into their plug-in object after the call, and a later call
        // still offers every plug-in's actions.
        for (QAction *action : actions)
            action->trigger();
        // ... without warning about the broken ones again.
        QObject otherParent;
        // The pattern matches the file names of the two broken plug-ins, so a repeated warning
        // about either fails the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("persons_actions_[23]")));
        QCOMPARE(texts(actionsForPerson(bobUri, &otherParent)), (QStringList{"first Bob", "second Bob"}));
        // Just the two actions hang on the parent, with no helper objects left beside them.
        QCOMPARE(otherParent.children().size(), 2);
    }

private:
    QTemporaryDir m_dir;
    QStringList m_defaultPaths;
    // URLs received by openUrl() since the last init(), in the order they were opened.
    QList<QUrl> m_opened;
};

QTEST_MAIN(PersonActionsTest)
#include "tst_personactions.moc"
