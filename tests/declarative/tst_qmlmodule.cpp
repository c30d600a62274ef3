// SPDX-License-Identifier: LGPL-2.1-or-later
// The module "org.vantor.people" as a QML document sees it, imported from the build tree,
// over the vCard source and a folder of cards of the test's own.

#include "qmltestsupport.h"

#include <personsmodel.h>

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickImageProvider>
#include <QtTest/QTest>

using namespace QmlTest;

// Put in front of most documents in this file. It ends with a line break, so a type name can be
// appended directly, and it imports QtQml alone, which is enough for elements that are not visual.
static const QByteArray header = "import QtQml\nimport org.vantor.people 1.0\n";

// One model, created from QML in initTestCase, stays alive for the whole run, and Ada's uri read
// from it serves the tests that need a person with data. The other documents are made and
// destroyed inside their own test. addContactFromQml leaves a third person behind, so a later test
// must not count on two.
class QmlModuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(clearFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
        QVERIFY(writeCard(QStringLiteral("ada.vcf"),
                          {"Ada Lovelace", {"ada@example.org"}, {"+44 20 1234"}, picture(QSize(64, 32), Qt::darkCyan)}));
        QVERIFY(writeCard(QStringLiteral("bob.vcf"), {"Bob", {}, {}, {}}));

        // Creating this document imports the module and so loads its plug-in, which
        // pluginMetaDataAndQmldir relies on for the compiled-in qmldir.
        m_persons.reset(create(m_engine, header + "PersonsModel {}"));
        QVERIFY(m_persons);
        m_model = qobject_cast<QAbstractItemModel *>(m_persons.get());
        // Compared without waiting: the two cards must already be in the model when the element
        // has been created.
        QCOMPARE(m_model->rowCount(), 2);
        // The uri is looked up by display name because the tests have no fixed value for it; they
        // rely only on its "vcard:/" beginning.
        m_adaUri = rowData(m_model, QStringLiteral("Ada Lovelace"), Amicor::PersonsModel::PersonUriRole).toString();
        QVERIFY(m_adaUri.startsWith(QLatin1String("vcard:/")));
    }

    // What the engine reads before it loads any code: the plug-in's metadata, and the
    // qmldir compiled into the plug-in beside the one in the module folder.
    void pluginMetaDataAndQmldir()
    {
        // The loader reads the metadata from the library file without loading it, so these values
        // are what the file itself declares.
        QPluginLoader loader(QStringLiteral(AMICOR_QML_PLUGIN));
        const QJsonObject metaData = loader.metaData();
        QCOMPARE(metaData.value(QLatin1String("IID")).toString(), QStringLiteral("org.qt-project.Qt.QQmlExtensionInterface"));
        QCOMPARE(metaData.value(QLatin1String("className")).toString(), QStringLiteral("PeopleQMLPlugin"));
        QCOMPARE(metaData.value(QLatin1String("uri")).toArray(), QJsonArray{QStringLiteral("org.vantor.people")});

        QFile compiledIn(QStringLiteral(":/qt/qml/org/vantor/people/qmldir"));
        QVERIFY2(compiledIn.open(QIODevice::ReadOnly), "the module is imported, so its plug-in is loaded");
        const QByteArray qmldir = compiledIn.readAll();
        // Compared byte for byte, so the order of the lines and the empty line at the end count as
        // well.
        QCOMPARE(qmldir, QByteArray("module org.vantor.people\n"
                                    "linktarget AmicorDeclarative\n"
                                    "optional plugin qml_org_vantor_people_AmicorDeclarative\n"
                                    "classname org_vantor_peoplePlugin\n"
                                    "typeinfo AmicorDeclarative.qmltypes\n"
                                    "depends QtCore\n"
                                    "prefer :/qt/qml/org/vantor/people/\n"
                                    "\n"));
        QFile beside(QFileInfo(QStringLiteral(AMICOR_QML_PLUGIN)).absolutePath() + QStringLiteral("/qmldir"));
        QVERIFY(beside.open(QIODevice::ReadOnly));
        // The two copies must agree; otherwise the module would be described differently depending
        // on which one is read.
        QCOMPARE(beside.readAll(), qmldir);
        QVERIFY(QFileInfo::exists(QFileInfo(beside).absolutePath() + QStringLiteral("/AmicorDeclarative.qmltypes")));
    }

    void creatableTypes_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("className");
        QTest::newRow("PersonsModel") << QByteArray("PersonsModel") << QByteArray("Amicor::PersonsModel");
        QTest::newRow("PersonsSortFilterProxyModel")
            << QByteArray("PersonsSortFilterProxyModel") << QByteArray("Amicor::PersonsSortFilterProxyModel");
        // The QML name belongs to the wrapper class, while the core's own Amicor::PersonData is a
        // different type, seen below as the value of "person".
        QTest::newRow("PersonData") << QByteArray("PersonData") << QByteArray("DeclarativePersonData");
        QTest::newRow("PersonActions") << QByteArray("PersonActions") << QByteArray("Amicor::PersonActionsModel");
    }
    void creatableTypes()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, className);
        // The object has no parent, so the smart pointer is its only owner and removes it at the
        // end of the row.
        const std::unique_ptr<QObject> object(create(m_engine, header + type + " {}"));
        QVERIFY(object);
        QCOMPARE(object->metaObject()->className(), className);
        QVERIFY2(!object->parent(), "the engine makes its elements without a parent");
    }

    void singletonAndActionTypes()
    {
        const std::unique_ptr<QObject> object(create(m_engine, header + R"(QtObject {
            property QtObject manager: PersonPluginManager
            property int textChat: ActionType.TextChatAction
            property int email: ActionType.SendEmailAction
            property int other: ActionType.OtherAction
        })"));
        QVERIFY(object);
        QCOMPARE(object->property("manager").value<QObject *>()->metaObject()->className(), "DeclarativePersonPluginManager");
        // The numbers behind the names are pinned here: renumbering the enum would change what
        // documents see when they store an action type as an int. The gap up to 100 is part of
        // that.
        QCOMPARE(object->property("textChat").toInt(), 0);
        QCOMPARE(object->property("email").toInt(), 3);
        QCOMPARE(object->property("other").toInt(), 100);
        // The lookup by name succeeds only once the enum is registered with the meta-type system
        // under exactly this spelling.
        QVERIFY(QMetaType::fromName("ActionType::ActionType").isValid());
    }

    // The core's person type has no QML name: it is reached only through PersonData.person.
    void corePersonTypeIsNotCreatable_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("by its wrapper's name") << QByteArray("PersonDataForeign");
        QTest::newRow("by its C++ name") << QByteArray("Amicor.PersonData");
    }
    void corePersonTypeIsNotCreatable()
    {
        QFETCH(QByteArray, type);
        // Built directly and not through create(), since an error is the wanted result here and
        // create() would log it as a warning.
        QQmlComponent component(&m_engine);
        component.setData(header + type + " {}", QUrl(QStringLiteral("file:///test.qml")));
        QVERIFY(component.isError());
    }
    void corePersonIsReadableThroughTheElement()
    {
        // The document is created without a uri, so "person" may be null at first and the binding
        // has to guard against it.
        const std::unique_ptr<QObject> object(create(m_engine, header + "PersonData { property string shownName: person ? person.name : \"\" }"));
        QVERIFY(object);
        // Setting the uri must make "person" change and notify, or the binding for shownName would
        // keep its first value. The checks follow without waiting, so this has to happen within
        // the call.
        object->setProperty("personUri", m_adaUri);
        QCOMPARE(object->property("person").value<QObject *>()->metaObject()->className(), "Amicor::PersonData");
        QCOMPARE(object->property("shownName").toString(), QStringLiteral("Ada Lovelace"));
    }

    void addContactFromQml()
    {
        // The singleton is reachable by name only inside a document, so a small QML function
        // passes the call on and returns its result.
        const std::unique_ptr<QObject> object(create(m_engine, header + R"(QtObject {
            function add(text) { return PersonPluginManager.addContact({ "vcard": text }) }
        })"));
        QVERIFY(object);
        QVariant added;
        // An untyped QML function takes and returns variants, so the argument and the return value
        // must both be declared as QVariant for the call to be found.
        QVERIFY(QMetaObject::invokeMethod(object.get(), "add", Q_RETURN_ARG(QVariant, added),
                                          Q_ARG(QVariant, QString::fromUtf8(Card{"Carl", {}, {}, {}}.text()))));
        QCOMPARE(added.toBool(), true);
        // A successful return does not yet mean that the model has the new row, so the count is
        // polled.
        QTRY_COMPARE(m_model->rowCount(), 3);
        // The new person's uri has "/own/" in it, unlike a path directly in the card folder, so
        // added contacts can be told from the cards written by the test.
        QVERIFY(rowData(m_model, QStringLiteral("Carl"), Amicor::PersonsModel::PersonUriRole).toString().contains(QLatin1String("/own/")));
    }

    void avatarProviderInEveryEngine()
    {
        QQmlEngine first;
        QQmlEngine second;
        // The import is what installs the provider, so each engine needs a document of its own.
        // The element is gone after each round, but the provider must remain.
        for (QQmlEngine *engine : {&first, &second}) {
            const std::unique_ptr<QObject> object(create(*engine, header + "PersonData {}"));
            QVERIFY(object);
        }
        QQmlImageProviderBase *provider = first.imageProvider(QStringLiteral("amicor-avatar"));
        QVERIFY(provider);
        QVERIFY(second.imageProvider(QStringLiteral("amicor-avatar")));
        // An engine deletes its image providers when it is destroyed, so two engines must not
        // share one.
        QVERIFY(second.imageProvider(QStringLiteral("amicor-avatar")) != provider);
        QCOMPARE(provider->imageType(), QQmlImageProviderBase::Pixmap);
    }

    // An image element shows the picture, also without sourceSize, the natural way to use it.
    void imageElementShowsAvatar_data()
    {
        QTest::addColumn<QByteArray>("sourceSize");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("no source size: the picture's own") << QByteArray() << QSize(64, 32);
        QTest::newRow("source size: exactly that") << QByteArray("sourceSize: Qt.size(20, 20)") << QSize(20, 20);
        // Ada's photo is 64 by 32, so a width of 32 halves it and the height becomes 16.
        QTest::newRow("width only: proportions kept") << QByteArray("sourceSize.width: 32") << QSize(32, 16);
    }
    void imageElementShowsAvatar()
    {
        QFETCH(QByteArray, sourceSize);
        QFETCH(QSize, expected);
        // Runs the whole path from QML: the uri goes to PersonData, whose photoImageProviderUri
        // becomes the image source, and the engine then asks the provider for it. The row's
        // sourceSize line is pasted in last, and an empty one leaves the property unset.
        const std::unique_ptr<QObject> image(create(m_engine, "import QtQuick\nimport org.vantor.people 1.0\nImage {\n"
                                                    "    PersonData { id: person; personUri: \"" + m_adaUri.toUtf8() + "\" }\n"
                                                    "    source: person.photoImageProviderUri\n    " + sourceSize + "\n}"));
        QVERIFY(image);
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        // An image element takes its implicit size from the loaded picture, so this shows the size
        // that the provider delivered.
        QCOMPARE(QSize(image->property("implicitWidth").toInt(), image->property("implicitHeight").toInt()), expected);
    }

private:
    // Declared first and so destroyed last: the model created in this engine is gone before the
    // engine is.
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_persons;
    // The same object as m_persons seen through its model interface; it is not owned here.
    QAbstractItemModel *m_model = nullptr;
    QString m_adaUri;
};

QTEST_MAIN(QmlModuleTest)
#include "tst_qmlmodule.moc"
