// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testinterfaces.h"

#include <vxpluginfactory.h>
#include <vxpluginmetadata.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

static const QString s_namespace = QStringLiteral("vxtest/plugins");

class TestVxPluginFactory : public QObject
{
    Q_OBJECT

private:
    QString m_root = qEnvironmentVariable("VXTEST_PLUGIN_ROOT");

    static QStringList ids(const QList<VxPluginMetaData> &plugins)
    {
        QStringList result;
        for (const VxPluginMetaData &md : plugins)
            result << md.pluginId();
        return result;
    }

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
        QCoreApplication::setLibraryPaths({m_root});
    }

    void discoveryListsOnlyPluginsOfTheInterface()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipping a file that is no plug-in .*vxtest_wrongiid")));
        const QList<VxPluginMetaData> plugins = VxPluginMetaData::findPlugins(s_namespace);
        // The wrong-IID file is skipped; the unloadable one has good metadata and is listed.
        QCOMPARE(ids(plugins), QStringList({QStringLiteral("unloadable"), QStringLiteral("valid")}));
        const VxPluginMetaData valid = find(QStringLiteral("valid"));
        QCOMPARE(valid.version(), QStringLiteral("1.2"));
        QVERIFY(valid.isEnabledByDefault());
        QCOMPARE(valid.rawData().value(QLatin1String("Encoding")).toString(), QStringLiteral("UTF-8"));
        QVERIFY(QFileInfo(valid.fileName()).isAbsolute());
    }

    void discoveryIgnoresFilesThatAreNotPlugins()
    {
        QTemporaryDir extra;
        QVERIFY(QDir().mkpath(extra.path() + QLatin1Char('/') + s_namespace));
        QFile fake(extra.path() + QLatin1Char('/') + s_namespace + QStringLiteral("/libfake.so"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("this is not a shared object");
        fake.close();

        QCoreApplication::setLibraryPaths({extra.path(), m_root});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipping a file that is no plug-in .*libfake.so")));
        const QStringList found = ids(VxPluginMetaData::findPlugins(s_namespace));
        QCoreApplication::setLibraryPaths({m_root});
        QCOMPARE(found, QStringList({QStringLiteral("unloadable"), QStringLiteral("valid")}));
    }

    void samePluginInTwoFoldersIsListedOnceFirstPathWins()
    {
        QTemporaryDir second;
        const QString folder = second.path() + QLatin1Char('/') + s_namespace;
        QVERIFY(QDir().mkpath(folder));
        const VxPluginMetaData original = find(QStringLiteral("valid"));
        const QString copy = folder + QLatin1Char('/') + QFileInfo(original.fileName()).fileName();
        QVERIFY(QFile::copy(original.fileName(), copy));

        QCoreApplication::setLibraryPaths({second.path(), m_root});
        const QList<VxPluginMetaData> plugins = VxPluginMetaData::findPlugins(s_namespace);
        QCoreApplication::setLibraryPaths({m_root});
        QCOMPARE(ids(plugins).count(QStringLiteral("valid")), 1);
        for (const VxPluginMetaData &md : plugins) {
            if (md.pluginId() == QLatin1String("valid"))
                QCOMPARE(md.fileName(), QFileInfo(copy).absoluteFilePath());
        }
    }

    void filterKeepsWhatItAccepts()
    {
        const auto onlyValid = [](const VxPluginMetaData &md) { return md.pluginId() == QLatin1String("valid"); };
        QCOMPARE(ids(VxPluginMetaData::findPlugins(s_namespace, onlyValid)), QStringList{QStringLiteral("valid")});
    }

    void unknownNamespaceFindsNothing()
    {
        QVERIFY(VxPluginMetaData::findPlugins(QStringLiteral("vxtest/nothing-here")).isEmpty());
    }

    void baseInterfaceFindsCreatorRegisteredUnderDerivedClass()
    {
        QObject parent;
        const auto result = VxPluginFactory::instantiatePlugin<TestInterface>(find(QStringLiteral("valid")), &parent);
        QVERIFY2(result.plugin, qPrintable(result.errorText));
        QCOMPARE(result.plugin->greeting(), QStringLiteral("hello"));
        QCOMPARE(result.plugin->parent(), &parent);
        QVERIFY(qobject_cast<TestDerivedInterface *>(result.plugin));
        QCOMPARE(result.errorReason, VxPluginFactory::NoError);
    }

    void factoryIsOnePerProcess()
    {
        const auto first = VxPluginFactory::loadFactory(find(QStringLiteral("valid")));
        const auto second = VxPluginFactory::loadFactory(find(QStringLiteral("valid")));
        QVERIFY(first.plugin);
        QCOMPARE(first.plugin, second.plugin);
    }

    void unregisteredInterfaceGivesTheErrorText()
    {
        const VxPluginMetaData md = find(QStringLiteral("valid"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not create an instance of .*UnrelatedInterface")));
        const auto result = VxPluginFactory::instantiatePlugin<UnrelatedInterface>(md);
        QVERIFY(!result.plugin);
        QCOMPARE(result.errorText,
                 QStringLiteral("VxPluginFactory could not create a UnrelatedInterface instance from %1").arg(md.fileName()));
        QCOMPARE(result.errorString, result.errorText); // no translation installed
        QCOMPARE(result.errorReason, VxPluginFactory::InvalidVxPluginFactoryInstantiation);
    }

    void unloadablePluginReportsTheLoaderError()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not load plug-in")));
        const auto result = VxPluginFactory::instantiatePlugin<TestInterface>(find(QStringLiteral("unloadable")));
        QVERIFY(!result.plugin);
        QCOMPARE(result.errorReason, VxPluginFactory::InvalidPlugin);
        QVERIFY2(result.errorText.contains(QLatin1String("vxtestSymbolThatDoesNotExist")), qPrintable(result.errorText));
    }

    void invalidMetaDataFailsCleanly()
    {
        const auto result = VxPluginFactory::instantiatePlugin<TestInterface>(VxPluginMetaData());
        QVERIFY(!result.plugin);
        QCOMPARE(result.errorReason, VxPluginFactory::InvalidPlugin);
        QVERIFY(!result.errorText.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVxPluginFactory)
#include "tst_vxpluginfactory.moc"
