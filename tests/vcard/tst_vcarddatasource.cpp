// SPDX-License-Identifier: LGPL-2.1-or-later
// The vCard data source as the core meets it: loaded from the built plug-in file, adding
// contacts into the own folder and deleting only files of the vCard folder tree.

#include "datahome.h"
#include "cardfiles.h"

#include <basepersonsdatasourcev2.h>
#include <vxpluginfactory.h>
#include <vxpluginmetadata.h>

#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "testfiles.h"

#include <abstracteditablecontact.h>

#include <csignal>
#include <sys/resource.h>

using Amicor::AbstractContact;
using Amicor::AllContactsMonitor;
using Amicor::BasePersonsDataSourceV2;

// Runs the vCard plug-in against real files below a temporary data home. initTestCase() looks up
// the plug-in's metadata and the folder paths once; the tests then get their sources through
// makeSource() or straight from the factory. Changes are made through addContact(),
// deleteContact() or a contact's own setter, and are checked both on disk and, where a monitor is
// held, through its contacts and signals. The disk is checked at once, whereas the monitor catches
// up through the event loop and is waited for. cleanup() empties the data home after each test, so
// the tests share nothing but the paths and the metadata.
class VCardDataSourceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void metaData();
    void factoryInstance();
    void instantiation();
    void addContactWithoutVCard();
    void addContactTwice();
    void addContactReachesMonitor();
    void addContactFailures_data();
    void addContactFailures();
    void deleteContact_data();
    void deleteContact();
    void deleteContactReachesMonitor();
    void cardsOfAnExport();
    void fullDisk();

private:
    // Returns null when the plug-in can't be instantiated, so callers check the pointer before
    // using it.
    std::unique_ptr<BasePersonsDataSourceV2> makeSource(QObject *parent = nullptr);
    QStringList ownFiles() const;

    DataHome m_data;
    // Has no trailing slash, unlike m_own, to which file names are appended directly.
    QString m_folder;
    QString m_own;
    VxPluginMetaData m_plugin;
};

void VCardDataSourceTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    // The standard location has to lead into the temporary home; otherwise the paths checked here
    // and the folder that Qt reports to the plug-in would differ, and the latter could be a user's
    // real data.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    m_folder = m_data.vcardFolder();
    m_own = m_folder + QLatin1String("/own/");

    const QList<VxPluginMetaData> plugins = VxPluginMetaData::findPlugins(QStringLiteral("amicor/datasource"));
    // The loop doesn't stop at a match, so the last plug-in with this id is taken. Without a match
    // m_plugin stays default-constructed, which the check below turns into a failure of the whole
    // run.
    for (const VxPluginMetaData &plugin : plugins) {
        if (plugin.pluginId() == QLatin1String("VCardProvider"))
            m_plugin = plugin;
    }
    QVERIFY2(m_plugin.isValid(), "the AmicorVCard plug-in is not found below QT_PLUGIN_PATH");
}

// Qt Test calls this after each data row too. The rows of addContactFailures() and deleteContact()
// put different files and links at the same paths and rely on an empty home.
void VCardDataSourceTest::cleanup()
{
    QVERIFY(clearFolder(m_data.path()));
}

// The returned pointer owns the source even if a parent is given, so it must be destroyed before
// that parent, or the source would be deleted twice. The calls in this file pass no parent.
std::unique_ptr<BasePersonsDataSourceV2> VCardDataSourceTest::makeSource(QObject *parent)
{
    const auto result = VxPluginFactory::instantiatePlugin<BasePersonsDataSourceV2>(m_plugin, parent);
    if (!result)
        qWarning() << result.errorDetails;
    return std::unique_ptr<BasePersonsDataSourceV2>(result.plugin);
}

// Reads the folder anew on each call. A missing folder gives an empty list, and hidden files are
// left out, which is why fullDisk() lists the folder itself.
QStringList VCardDataSourceTest::ownFiles() const
{
    return QDir(m_own).entryList(QDir::Files);
}

void VCardDataSourceTest::metaData()
{
    QCOMPARE(m_plugin.version(), QStringLiteral("0.1"));
    QVERIFY(m_plugin.isEnabledByDefault());
    QCOMPARE(m_plugin.rawData().value(QLatin1String("Encoding")).toString(), QStringLiteral("UTF-8"));
    // Drops the last suffix only, so a library file AmicorVCard.so gives "AmicorVCard".
    QCOMPARE(QFileInfo(m_plugin.fileName()).completeBaseName(), QStringLiteral("AmicorVCard"));

    // QPluginLoader reads this data without loading the library. The class name in it is the one
    // factoryInstance() finds on the live object.
    const QJsonObject qtMetaData = QPluginLoader(m_plugin.fileName()).metaData();
    QCOMPARE(qtMetaData.value(QLatin1String("IID")).toString(), QStringLiteral("org.vantor.VxPluginFactory"));
    QCOMPARE(qtMetaData.value(QLatin1String("className")).toString(), QStringLiteral("AmicorVCard_factory"));
}

void VCardDataSourceTest::factoryInstance()
{
    // One factory per process, kept weakly: a destroyed one is made anew on request.
    QPluginLoader loader(m_plugin.fileName());
    QObject *factory = loader.instance();
    QVERIFY(factory);
    QCOMPARE(factory->metaObject()->className(), "AmicorVCard_factory");
    QVERIFY(qobject_cast<VxPluginFactory *>(factory));
    QCOMPARE(loader.instance(), factory);

    // From here the old pointer dangles. The renewed factory isn't compared with it, since a new
    // object may well get the same address.
    delete factory;
    QObject *renewed = loader.instance();
    QVERIFY(renewed);
    QVERIFY(qobject_cast<VxPluginFactory *>(renewed));
}

void VCardDataSourceTest::instantiation()
{
    // Asked for the base class, the factory finds the creator filed under the V2 class.
    QObject parent;
    // The result is a raw pointer owned by the parent object above, while the second source
    // further down has no parent and belongs to its unique_ptr.
    const auto base = VxPluginFactory::instantiatePlugin<Amicor::BasePersonsDataSource>(m_plugin, &parent);
    QVERIFY2(base.plugin, qPrintable(base.errorDetails));
    QCOMPARE(base.plugin->parent(), &parent);
    QVERIFY(qobject_cast<BasePersonsDataSourceV2 *>(base.plugin));
    // A meta-object of its own, so that programs can tell the source by its class.
    QCOMPARE(base.plugin->metaObject()->className(), "VCardDataSource");
    QCOMPARE(base.plugin->metaObject()->superClass()->className(), "Amicor::BasePersonsDataSourceV2");

    const auto second = makeSource();
    QVERIFY(second);
    QCOMPARE(base.plugin->sourceIdentifier(), QStringLiteral("vcard"));
    QCOMPARE(second->sourceIdentifier(), QStringLiteral("vcard"));
    QVERIFY(second->parent() == nullptr);

    // A source that was never asked for its monitor touches no folder.
    QVERIFY(!QFileInfo::exists(m_folder));
}

void VCardDataSourceTest::addContactWithoutVCard()
{
    const auto source = makeSource();
    QVERIFY(source);
    // Four ways of bringing no card: no properties at all, a name alone, a null value and an empty
    // text. Each has to be refused with false.
    QVERIFY(!source->addContact({}));
    QVERIFY(!source->addContact({{AbstractContact::NameProperty, QStringLiteral("Alice")}}));
    QVERIFY(!source->addContact({{AbstractContact::VCardProperty, QVariant()}}));
    QVERIFY(!source->addContact({{AbstractContact::VCardProperty, QByteArray()}}));
    // Text without a card would only be skipped by the monitor.
    QTest::ignoreMessage(QtWarningMsg, "not adding a contact that holds no vCard");
    QVERIFY(!source->addContact({{AbstractContact::VCardProperty, QByteArray("BEGIN:VCA")}}));
    // A refused contact must not leave the vCard folder behind either.
    QVERIFY(!QFileInfo::exists(m_folder));
}

void VCardDataSourceTest::addContactTwice()
{
    const auto source = makeSource();
    QVERIFY(source);
    // The first card goes in as a QString and the second as a QByteArray, as both types are
    // accepted. The "ë" shows that a string reaches the file as UTF-8.
    const QString first = QString::fromUtf8(CardFiles::card(QStringLiteral("Zoë")));
    const QByteArray second = CardFiles::card(QStringLiteral("Bob"));

    QVERIFY(source->addContact({{AbstractContact::VCardProperty, first}}));
    QCOMPARE(ownFiles(), QStringList{"contact.vcard"});
    QCOMPARE(CardFiles::read(m_own + QLatin1String("contact.vcard")), first.toUtf8());

    QVERIFY(source->addContact({{AbstractContact::VCardProperty, second}}));
    const QStringList files = ownFiles();
    QCOMPARE(files.size(), 2);
    // The name of the second file isn't fixed here; it has to differ from contact.vcard and keep
    // the suffix.
    QString other = files.at(0) == QLatin1String("contact.vcard") ? files.at(1) : files.at(0);
    QVERIFY(other != QLatin1String("contact.vcard"));
    QVERIFY2(other.endsWith(QLatin1String(".vcard")), qPrintable(other));
    QCOMPARE(CardFiles::read(m_own + other), second);
    // The first card was not touched by the second.
    QCOMPARE(CardFiles::read(m_own + QLatin1String("contact.vcard")), first.toUtf8());
}

void VCardDataSourceTest::addContactReachesMonitor()
{
    const auto source = makeSource();
    QVERIFY(source);
    // Taken while no vCard folder exists: the initial fetch is complete at once and empty, so the
    // additions counted below come from later changes.
    const QSharedPointer<AllContactsMonitor> monitor = source->allContactsMonitor();
    QVERIFY(monitor->isInitialFetchComplete());
    QVERIFY(monitor->contacts().isEmpty());
    QSignalSpy added(monitor.data(), &AllContactsMonitor::contactAdded);

    // The own folder doesn't exist yet: its creation is reported, and the scan finds the card.
    QVERIFY(source->addContact({{AbstractContact::VCardProperty, CardFiles::card(QStringLiteral("Alice"))}}));
    // The file is written when addContact() returns, but the monitor learns of it through the
    // event loop, which this macro keeps running until the count fits or the time is up.
    QTRY_COMPARE(added.count(), 1);
    QCOMPARE(added.first().at(0).toString(), QLatin1String("vcard:/") + m_own + QLatin1String("contact.vcard"));
    QCOMPARE(added.first().at(1).value<AbstractContact::Ptr>()->propertyValue(AbstractContact::NameProperty).toString(),
             QStringLiteral("Alice"));

    // Now the own folder exists, so this covers a new file in a known folder. A count of exactly 2
    // also means that Alice isn't announced again.
    QVERIFY(source->addContact({{AbstractContact::VCardProperty, CardFiles::card(QStringLiteral("Bob"))}}));
    QTRY_COMPARE(added.count(), 2);
    QCOMPARE(monitor->contacts().size(), 2);
}

void VCardDataSourceTest::addContactFailures_data()
{
    QTest::addColumn<QString>("obstacle");
    // An empty warning means that none is expected; otherwise %1 stands for the own folder with
    // its trailing slash.
    QTest::addColumn<QString>("warning");

    // The own folder can't be made when a file has its name.
    QTest::newRow("own folder can't be created") << "file" << QString();
    // A folder where no file can be made, whoever runs the test.
    QTest::newRow("file can't be opened") << "link to /proc" << "could not open file to write \"%1contact.vcard\"";
    // A writable folder outside: a card written there could never be deleted.
    QTest::newRow("own folder linked out of the vCard folder")
        << "link to outside" << "could not open file to write \"%1contact.vcard\"";
}

// Puts an obstacle in the place of the own folder, then expects addContact() to fail without
// changing the obstacle or writing through it.
void VCardDataSourceTest::addContactFailures()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, warning);

    // Written without the trailing slash of m_own, because a file or link of this very name is
    // created.
    const QString own = m_folder + QLatin1String("/own");
    if (obstacle == QLatin1String("file")) {
        QVERIFY(CardFiles::write(own, "not a folder"));
    } else if (obstacle == QLatin1String("link to /proc")) {
        // QFile::link() creates no missing folders, so the parent has to be there first.
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QFile::link(QStringLiteral("/proc"), own));
    } else {
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(QDir().mkpath(m_data.filePath(QStringLiteral("outside"))));
        QVERIFY(QFile::link(m_data.filePath(QStringLiteral("outside")), own));
    }
    // An announced message that never comes fails the test, so nothing is announced for the row
    // without a warning.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning.arg(m_own)));

    const auto source = makeSource();
    QVERIFY(source);
    QVERIFY(!source->addContact({{AbstractContact::VCardProperty, CardFiles::card(QStringLiteral("Alice"))}}));
    if (obstacle == QLatin1String("file"))
        QCOMPARE(CardFiles::read(own), QByteArray("not a folder"));
    // In the rows that make no such folder this holds as well, because a missing folder counts as
    // empty.
    QVERIFY(QDir(m_data.filePath(QStringLiteral("outside"))).isEmpty());
}

void VCardDataSourceTest::deleteContact_data()
{
    // %1 is the data home, which holds the vCard folder "amicorvcard" with a.vcf,
    // sub/b.vcf and the links "link" (to the folder "outside") and "outlink.vcf" (to
    // outside/victim.vcf) beside "victim.vcf", "amicorvcard-old/x.vcf" and "outside/".
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("expected");
    // Path relative to the data home of the one file that must disappear, or empty where the
    // deletion is refused.
    QTest::addColumn<QString>("removed");

    QTest::newRow("card of the folder") << "vcard:/%1/amicorvcard/a.vcf" << true << "amicorvcard/a.vcf";
    QTest::newRow("card of a subfolder") << "vcard:/%1/amicorvcard/sub/b.vcf" << true << "amicorvcard/sub/b.vcf";
    // "sub/./../a.vcf" resolves to "a.vcf" in the vCard folder, so dots alone are no reason to
    // refuse.
    QTest::newRow("dot segments that stay inside") << "vcard:/%1/amicorvcard/sub/./../a.vcf" << true
                                                   << "amicorvcard/a.vcf";
    QTest::newRow("another scheme") << "file:/%1/amicorvcard/a.vcf" << false << "";
    QTest::newRow("scheme in capitals") << "VCARD:/%1/amicorvcard/a.vcf" << false << "";
    QTest::newRow("dot-dot leaving the folder") << "vcard:/%1/amicorvcard/../victim.vcf" << false << "";
    // The first ".." leads from sub to amicorvcard, the second to the data home, where victim.vcf
    // lies.
    QTest::newRow("dot-dot deep inside leaving the folder") << "vcard:/%1/amicorvcard/sub/../../victim.vcf" << false
                                                            << "";
    // "amicorvcard-old" begins with "amicorvcard", so comparing path beginnings without the
    // separating slash would let this one through.
    QTest::newRow("sibling folder with the same beginning") << "vcard:/%1/amicorvcard-old/x.vcf" << false << "";
    QTest::newRow("the folder itself") << "vcard:/%1/amicorvcard" << false << "";
    QTest::newRow("a subfolder") << "vcard:/%1/amicorvcard/sub" << false << "";
    QTest::newRow("relative path") << "vcard:amicorvcard/a.vcf" << false << "";
    QTest::newRow("missing file") << "vcard:/%1/amicorvcard/none.vcf" << false << "";
    // As text this path lies inside the folder; only resolving the link shows that it means
    // outside/victim.vcf.
    QTest::newRow("through a linked folder leading outside") << "vcard:/%1/amicorvcard/link/victim.vcf" << false << "";
    QTest::newRow("linked file pointing outside") << "vcard:/%1/amicorvcard/outlink.vcf" << false << "";
}

// Builds the same tree for each row, deletes one URI and then compares the whole tree, so a wrong
// file removed is noticed as well as a right one kept.
void VCardDataSourceTest::deleteContact()
{
    QFETCH(QString, uri);
    QFETCH(bool, expected);
    QFETCH(QString, removed);

    const QString home = m_data.path() + QLatin1Char('/');
    const QStringList files{"amicorvcard/a.vcf", "amicorvcard/sub/b.vcf", "victim.vcf", "amicorvcard-old/x.vcf",
                            "outside/victim.vcf"};
    for (const QString &file : files)
        QVERIFY(CardFiles::write(home + file, CardFiles::card(file)));
    QVERIFY(QFile::link(home + QLatin1String("outside"), home + QLatin1String("amicorvcard/link")));
    QVERIFY(QFile::link(home + QLatin1String("outside/victim.vcf"), home + QLatin1String("amicorvcard/outlink.vcf")));

    const auto source = makeSource();
    QVERIFY(source);
    QCOMPARE(source->deleteContact(QString(uri).replace(QLatin1String("%1"), m_data.path())), expected);

    // For "amicorvcard/a.vcf" that file must be gone and the other four present. For a refused row
    // the name is empty and matches no file, so all five must remain.
    for (const QString &file : files)
        QVERIFY2(QFileInfo::exists(home + file) == (file != removed), qPrintable(file));
    // exists() follows links and would report on the target, so the links themselves are checked
    // with isSymLink().
    QVERIFY(QFileInfo(home + QLatin1String("amicorvcard/outlink.vcf")).isSymLink());
    QVERIFY(QFileInfo(home + QLatin1String("amicorvcard/link")).isSymLink());
}

void VCardDataSourceTest::deleteContactReachesMonitor()
{
    // Written before the source is made, so the card comes from the initial scan, which also
    // covers subfolders.
    QVERIFY(CardFiles::write(m_folder + QLatin1String("/sub/a.vcf"), CardFiles::card(QStringLiteral("Alice"))));
    const auto source = makeSource();
    QVERIFY(source);
    const QSharedPointer<AllContactsMonitor> monitor = source->allContactsMonitor();
    // There is no waiting here: the contacts must be complete as soon as the monitor is handed
    // out, as firstKey() needs a map that isn't empty.
    const QString uri = monitor->contacts().firstKey();
    QCOMPARE(uri, QLatin1String("vcard:/") + m_folder + QLatin1String("/sub/a.vcf"));
    QSignalSpy removed(monitor.data(), &AllContactsMonitor::contactRemoved);

    QVERIFY(source->deleteContact(uri));
    QVERIFY(!QFileInfo::exists(m_folder + QLatin1String("/sub/a.vcf")));
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(0).toString(), uri);
    QVERIFY(monitor->contacts().isEmpty());
}

void VCardDataSourceTest::cardsOfAnExport()
{
    // Added as one text, every card is a contact; deleted one by one, the file keeps the
    // others byte for byte until the last one takes the file with it.
    const QByteArray alice = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Alice\r\nEND:VCARD\r\n";
    const QByteArray bob = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nUID:b\r\nEND:VCARD\r\n";
    const QByteArray carol = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Carol\r\nEND:VCARD\r\n";
    const auto source = makeSource();
    QVERIFY(source);
    const QSharedPointer<AllContactsMonitor> monitor = source->allContactsMonitor();
    QSignalSpy removed(monitor.data(), &AllContactsMonitor::contactRemoved);

    QVERIFY(source->addContact({{AbstractContact::VCardProperty, QByteArray(alice + bob + carol)}}));
    const QString file = m_own + QLatin1String("contact.vcard");
    // The first card has the plain URI of the file. Later ones add a fragment: the UID where there
    // is one, giving "#b", or else the name, giving "#Carol".
    const QString first = QLatin1String("vcard:/") + file;
    const QString second = first + QLatin1String("#b");
    const QString third = first + QLatin1String("#Carol");
    QStringList all{first, second, third};
    // The monitor's keys come sorted, and capitals sort before small letters, so "#Carol" precedes
    // "#b".
    all.sort();
    QTRY_COMPARE(monitor->contacts().keys(), all);
    // Kept to show below that rewriting the file leaves Alice's contact the same object instead of
    // replacing it.
    const AbstractContact::Ptr alicesContact = monitor->contacts().value(first);

    QVERIFY(source->deleteContact(second));
    QCOMPARE(CardFiles::read(file), alice + carol);
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(0).toString(), second);
    // Carol keeps her URI although she has moved up to second place in the file.
    QCOMPARE(monitor->contacts().keys(), (QStringList{first, third}));
    QCOMPARE(monitor->contacts().value(first), alicesContact);

    // A card the file doesn't hold, or no longer, is not deleted.
    QVERIFY(!source->deleteContact(second));
    QVERIFY(!source->deleteContact(first + QLatin1String("#Nobody")));
    QCOMPARE(CardFiles::read(file), alice + carol);

    QVERIFY(source->deleteContact(third));
    QCOMPARE(CardFiles::read(file), alice);
    QVERIFY(source->deleteContact(first));
    QVERIFY(!QFileInfo::exists(file));
    QTRY_VERIFY(monitor->contacts().isEmpty());
}

void VCardDataSourceTest::fullDisk()
{
    // A file-size limit fails writes as a full disk does, without filling one.
    const QByteArray big = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big\r\nNOTE:" + QByteArray(8192, 'x') + "\r\nEND:VCARD\r\n";
    const QByteArray small = CardFiles::card(QStringLiteral("Small"));
    const auto source = makeSource();
    QVERIFY(source);
    const QSharedPointer<AllContactsMonitor> monitor = source->allContactsMonitor();
    QVERIFY(source->addContact({{AbstractContact::VCardProperty, small}}));
    QTRY_COMPARE(monitor->contacts().size(), 1);
    const QString uri = monitor->contacts().firstKey();
    // Contacts of this source can be edited, and the edit has to fail as cleanly as the adding
    // does.
    auto *contact = dynamic_cast<Amicor::AbstractEditableContact *>(monitor->contacts().first().data());
    QVERIFY(contact);

    struct rlimit before;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // source can report.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit again
    // without privileges.
    limited.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // contact.vcard is taken by the small card, so the new file would be named "contact
    // (1).vcard".
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("could not open file to write \"%1contact (1).vcard\"").arg(m_own)));
    // Both results are kept and checked after the limit is lifted: a failing check returns at once
    // and would leave the limit in force for the whole process.
    const bool added = source->addContact({{AbstractContact::VCardProperty, big}});
    const bool edited = contact->setPropertyValue(AbstractContact::VCardProperty, big);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
    ::signal(SIGXFSZ, oldHandler);

    // Nothing half written is left, not even aside: the own folder holds the one card.
    QVERIFY(!added);
    QVERIFY(!edited);
    QCOMPARE(QDir(m_own).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"contact.vcard"});
    QCOMPARE(CardFiles::read(m_own + QLatin1String("contact.vcard")), small);
    // Gives the event loop time to deliver late reports of file changes, so that a contact wrongly
    // added or removed would show in the keys.
    QTest::qWait(50);
    QCOMPARE(monitor->contacts().keys(), QStringList{uri});
}

// Sets up a QCoreApplication without any GUI; its event loop is what the waiting tests need.
QTEST_GUILESS_MAIN(VCardDataSourceTest)

#include "tst_vcarddatasource.moc"
