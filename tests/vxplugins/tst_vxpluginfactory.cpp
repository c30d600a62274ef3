// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testinterfaces.h"

#include <vxpluginfactory.h>
#include <vxpluginmetadata.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// Checks how VxPluginMetaData finds plug-ins and how VxPluginFactory loads them, using plug-in
// files built for the test. A search looks in the folder of this name below each of Qt's library
// paths, so tests choose what is found by changing those paths, which are shared by the whole
// process and must be put back. The records found, or turned down, are then handed to the factory,
// whose result carries either a plug-in or a reason with its text.
static const QString s_namespace = QStringLiteral("vxtest/plugins");

class VxPluginFactoryTest : public QObject
{
    Q_OBJECT

private:
    QString m_root = qEnvironmentVariable("VXTEST_PLUGIN_ROOT");

    // Keeps the order of the search, so comparing the result checks the order as well.
    static QStringList ids(const QList<VxPluginMetaData> &plugins)
    {
        QStringList result;
        for (const VxPluginMetaData &md : plugins)
            result << md.pluginId();
        return result;
    }

    // Searches anew on each call. Without a match it returns an empty record, which the factory
    // turns down as unloadable, so a missing test plug-in shows up as a load failure.
    VxPluginMetaData find(const QString &id) const
    {
        for (const VxPluginMetaData &md : VxPluginMetaData::findPlugins(s_namespace)) {
            if (md.pluginId() == id)
                return md;
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDir(m_root).exists(), qPrintable(m_root));
        // Replaces Qt's own paths instead of adding to them, so plug-ins installed on the machine
        // cannot enter the results.
        QCoreApplication::setLibraryPaths({m_root});
    }

    void discoveryListsOnlyPluginsOfTheInterface()
    {
        // Each file turned down is named once, with the reason.
        const auto expectWarning = [](const char *file, const char *reason) {
            // Call before the search: ignoreMessage() hides one matching message and fails the
            // test if none comes. The reason is escaped because it is plain text inside a regular
            // expression. Both values go into one arg() call, so a percent sign in the first is
            // not replaced by the second.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^ignoring \".*/%1\\.so\": %2$")
                                                        .arg(QLatin1String(file), QRegularExpression::escape(QLatin1String(reason)))));
        };
        expectWarning("vxtest_badmetadata", "its metadata is not valid: \"VxPlugin\" / \"EnabledByDefault\" is not true or false");
        expectWarning("vxtest_nometadata", "its metadata has no \"VxPlugin\" object");
        expectWarning("vxtest_wrongiid",
                      "it is a plug-in of the interface \"org.example.SomethingElse\", not of \"org.vantor.VxPluginFactory\"");
        QList<VxPluginMetaData> rejected;
        const QList<VxPluginMetaData> plugins = VxPluginMetaData::findPlugins(s_namespace, {}, {}, &rejected);
        // The unloadable one has good metadata and is listed.
        QCOMPARE(ids(plugins), QStringList({QStringLiteral("unloadable"), QStringLiteral("valid")}));
        // A second search, which has to find the same record again.
        const VxPluginMetaData valid = find(QStringLiteral("valid"));
        QCOMPARE(valid.version(), QStringLiteral("1.2"));
        QVERIFY(valid.isEnabledByDefault());
        QVERIFY(valid.errorString().isEmpty());
        QCOMPARE(valid.rawData().value(QLatin1String("Encoding")).toString(), QStringLiteral("UTF-8"));
        QVERIFY(QFileInfo(valid.fileName()).isAbsolute());

        QStringList rejectedFiles;
        for (const VxPluginMetaData &md : std::as_const(rejected)) {
            // A rejected record still has its file name and the reason, so a caller can show both.
            QVERIFY(!md.isValid());
            QVERIFY(!md.errorString().isEmpty());
            rejectedFiles << QFileInfo(md.fileName()).fileName();
        }
        QCOMPARE(rejectedFiles, (QStringList{QStringLiteral("vxtest_badmetadata.so"), QStringLiteral("vxtest_nometadata.so"),
                                             QStringLiteral("vxtest_wrongiid.so")}));

        // Searching again reports the same files to the caller, but does not warn again.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("ignoring")));
        QList<VxPluginMetaData> again;
        VxPluginMetaData::findPlugins(s_namespace, {}, {}, &again);
        // Only the warning is given once; the list of rejected files is complete on each search.
        QCOMPARE(again.size(), rejected.size());
    }

    void metaDataThatCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reason");
        QTest::newRow("complete") << QByteArray(R"({"VxPlugin": {"Id": "a", "Version": "1", "EnabledByDefault": false}})")
                                  << QString();
        // A record made directly may lack the object. findPlugins() is stricter and turns such a
        // file down unless AllowEmptyMetaData is given.
        QTest::newRow("no VxPlugin object: fine for a record made in code") << QByteArray("{}") << QString();
        QTest::newRow("VxPlugin not an object") << QByteArray(R"({"VxPlugin": ["a"]})")
                                                << QStringLiteral("its metadata is not valid: \"VxPlugin\" is not an object");
        QTest::newRow("Id a number") << QByteArray(R"({"VxPlugin": {"Id": 42}})")
                                     << QStringLiteral("its metadata is not valid: \"VxPlugin\" / \"Id\" is not a string");
        // Numbers are not converted to text: 1.0 is refused, it does not become "1".
        QTest::newRow("Version a number") << QByteArray(R"({"VxPlugin": {"Id": "a", "Version": 1.0}})")
                                          << QStringLiteral("its metadata is not valid: \"VxPlugin\" / \"Version\" is not a string");
        // Text is not converted either: "true" in quotes is a string, not a boolean.
        QTest::newRow("EnabledByDefault a string")
            << QByteArray(R"({"VxPlugin": {"EnabledByDefault": "true"}})")
            << QStringLiteral("its metadata is not valid: \"VxPlugin\" / \"EnabledByDefault\" is not true or false");
    }

    void metaDataThatCannotBeRead()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reason);
        // The record is made from the JSON alone. The file name is just stored, and no such file
        // has to exist.
        const VxPluginMetaData md(QJsonDocument::fromJson(json).object(), QStringLiteral("/plugins/a.so"));
        QCOMPARE(md.errorString(), reason);
        // The two go together: a record is valid exactly when its error text is empty.
        QCOMPARE(md.isValid(), reason.isEmpty());
        QCOMPARE(md.fileName(), QStringLiteral("/plugins/a.so"));
    }

    void allowEmptyMetaDataListsPluginsWithoutVxPluginObject()
    {
        const QStringList found = ids(VxPluginMetaData::findPlugins(s_namespace, {}, VxPluginMetaData::AllowEmptyMetaData));
        // Without an Id in the metadata the file's base name serves as one: vxtest_nometadata.so
        // becomes "vxtest_nometadata".
        QVERIFY2(found.contains(QStringLiteral("vxtest_nometadata")), qPrintable(found.join(QLatin1Char(' '))));
        QVERIFY(!found.contains(QStringLiteral("badmetadata")));
    }

    void discoveryIgnoresFilesThatAreNotPlugins()
    {
        QTemporaryDir extra;
        // The search expects the namespace as a folder below the library path, so both levels have
        // to be created.
        QVERIFY(QDir().mkpath(extra.path() + QLatin1Char('/') + s_namespace));
        QFile fake(extra.path() + QLatin1Char('/') + s_namespace + QStringLiteral("/libfake.so"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("this is not a shared object");
        fake.close();

        // The folder with the fake file comes first, so the search has to get past it to reach the
        // real plug-ins.
        QCoreApplication::setLibraryPaths({extra.path(), m_root});
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^ignoring \".*libfake.so\": it holds no Qt plug-in metadata$")));
        const QStringList found = ids(VxPluginMetaData::findPlugins(s_namespace));
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and later tests would search the wrong folders.
        QCoreApplication::setLibraryPaths({m_root});
        QCOMPARE(found, QStringList({QStringLiteral("unloadable"), QStringLiteral("valid")}));
    }

    void samePluginInTwoFoldersIsListedOnceFirstPathWins()
    {
        QTemporaryDir second;
        const QString folder = second.path() + QLatin1Char('/') + s_namespace;
        QVERIFY(QDir().mkpath(folder));
        const VxPluginMetaData original = find(QStringLiteral("valid"));
        // The copy keeps its file name, so the two folders hold the same plug-in under the same
        // name.
        const QString copy = folder + QLatin1Char('/') + QFileInfo(original.fileName()).fileName();
        QVERIFY(QFile::copy(original.fileName(), copy));

        // The copy's folder stands first, so the copy must be listed and the original passed over.
        QCoreApplication::setLibraryPaths({second.path(), m_root});
        const QList<VxPluginMetaData> plugins = VxPluginMetaData::findPlugins(s_namespace);
        // Restored before the checks for the same reason as in
        // discoveryIgnoresFilesThatAreNotPlugins().
        QCoreApplication::setLibraryPaths({m_root});
        QCOMPARE(ids(plugins).count(QStringLiteral("valid")), 1);
        for (const VxPluginMetaData &md : plugins) {
            if (md.pluginId() == QLatin1String("valid"))
                QCOMPARE(md.fileName(), QFileInfo(copy).absoluteFilePath());
        }
    }

    void filterKeepsWhatItAccepts()
    {
        // The filter returns true for records to keep. Here it drops "unloadable", which a plain
        // search would list.
        const auto onlyValid = [](const VxPluginMetaData &md) { return md.pluginId() == QLatin1String("valid"); };
        QCOMPARE(ids(VxPluginMetaData::findPlugins(s_namespace, onlyValid)), QStringList{QStringLiteral("valid")});
    }

    void unknownNamespaceFindsNothing()
    {
        QVERIFY(VxPluginMetaData::findPlugins(QStringLiteral("vxtest/nothing-here")).isEmpty());
    }

    void baseInterfaceFindsCreatorRegisteredUnderDerivedClass()
    {
        // Owns the created plug-in, which is deleted with it when the test ends.
        QObject parent;
        const auto result = VxPluginFactory::instantiatePlugin<TestInterface>(find(QStringLiteral("valid")), &parent);
        QVERIFY2(result.plugin, qPrintable(result.errorDetails));
        QCOMPARE(result.plugin->greeting(), QStringLiteral("hello"));
        QCOMPARE(result.plugin->parent(), &parent);
        // The request named only the base interface, yet the object is of the derived class that
        // was registered.
        QVERIFY(qobject_cast<TestDerivedInterface *>(result.plugin));
        QCOMPARE(result.errorReason, VxPluginFactory::NoError);
    }

    void factoryIsOnePerProcess()
    {
        // The two records come from separate searches, so the factory must be recognised by its
        // file and not by the record.
        const auto first = VxPluginFactory::loadFactory(find(QStringLiteral("valid")));
        const auto second = VxPluginFactory::loadFactory(find(QStringLiteral("valid")));
        QVERIFY(first.plugin);
        QCOMPARE(first.plugin, second.plugin);
    }

    void unregisteredInterfaceGivesTheErrorText()
    {
        const VxPluginMetaData md = find(QStringLiteral("valid"));
        // The result carries the failure; the caller reports it, the factory does not warn.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // Loading the library succeeds here; only the creation fails. That is why the reason is
        // NoInstanceCreated and not UnloadablePlugin.
        const auto result = VxPluginFactory::instantiatePlugin<UnrelatedInterface>(md);
        QVERIFY(!result.plugin);
        QCOMPARE(result.errorDetails,
                 QStringLiteral("VxPluginFactory could not create a UnrelatedInterface instance from %1").arg(md.fileName()));
        QCOMPARE(result.errorString, result.errorDetails); // no translation installed
        QCOMPARE(result.errorReason, VxPluginFactory::NoInstanceCreated);
    }

    void unloadablePluginReportsTheLoaderError()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // The search lists this plug-in because metadata can be read without loading the library.
        // The missing symbol matters only here.
        const auto result = VxPluginFactory::instantiatePlugin<TestInterface>(find(QStringLiteral("unloadable")));
        QVERIFY(!result.plugin);
        QCOMPARE(result.errorReason, VxPluginFactory::UnloadablePlugin);
        // The symbol's name can come only from the loader's own message, so this shows that the
        // message is passed on.
        QVERIFY2(result.errorDetails.contains(QLatin1String("vxtestSymbolThatDoesNotExist")), qPrintable(result.errorDetails));
    }

    void rejectedRecordIsNotLoaded()
    {
        QList<VxPluginMetaData> rejected;
        VxPluginMetaData::findPlugins(s_namespace, {}, {}, &rejected);
        QVERIFY(!rejected.isEmpty());
        for (const VxPluginMetaData &md : std::as_const(rejected)) {
            // The record already carries an error, and the factory answers with that same text, so
            // the user sees the reason found by the search.
            const auto result = VxPluginFactory::loadFactory(md);
            QVERIFY(!result.plugin);
            QCOMPARE(result.errorReason, VxPluginFactory::UnloadablePlugin);
            QCOMPARE(result.errorDetails, QStringLiteral("The plugin %1 cannot be used: %2").arg(md.fileName(), md.errorString()));
        }
    }

    void invalidMetaDataFailsCleanly()
    {
        // An empty record names no file. The result must still give a reason and a text instead of
        // a plug-in.
        const auto result = VxPluginFactory::instantiatePlugin<TestInterface>(VxPluginMetaData());
        QVERIFY(!result.plugin);
        QCOMPARE(result.errorReason, VxPluginFactory::UnloadablePlugin);
        QVERIFY(!result.errorDetails.isEmpty());
    }
};

QTEST_GUILESS_MAIN(VxPluginFactoryTest)
#include "tst_vxpluginfactory.moc"
