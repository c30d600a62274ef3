// SPDX-License-Identifier: LGPL-2.1-or-later
// The folder monitor on a temporary vCard folder: what the scan reads, and how the
// watcher's reports turn into added, changed and removed contacts.

#include "datahome.h"
#include "amicorvcard.h"
#include "cardfiles.h"
#include "vcardindex.h"

#include <abstracteditablecontact.h>
#include <vxdirwatch.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <sys/stat.h>

#include "testfiles.h"

using Amicor::AbstractContact;
using Amicor::AllContactsMonitor;

// Runs AmicorVCard over real files in a private data home and compares its contact map and signals
// with what is on disk. A typical test writes cards, builds a monitor, whose contacts() is filled
// without the event loop, attaches signal spies, then changes files. Changes on disk arrive only
// through the event loop, so they are awaited with the QTRY macros; where a test emits the
// VxDirWatch signals itself, the reaction is complete when the emit returns and is checked at
// once. path() and uri() build the expected paths and URIs, and cleanup() empties the data home
// between tests.
class AmicorVCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void emptyFolder();
    void scan_data();
    void scan();
    void changedFileKeepsContact();
    void deletedFile();
    void deletedAndRecreated();
    void fileCreatedLater_data();
    void fileCreatedLater();
    void nonCardsNotFollowed_data();
    void nonCardsNotFollowed();
    void exports_data();
    void exports();
    void exportChanges();
    void locateCard_data();
    void locateCard();
    void folderMovedAway();
    void vcardFolderComesBack_data();
    void vcardFolderComesBack();
    void watcherReports();
    void rescanThroughLinks();
    void scanOrder_data();
    void scanOrder();
    void changedWhileRead();
    void writeThrough();

private:
    QString path(const QString &relative) const { return m_folder + QLatin1Char('/') + relative; }
    // The URI of the first card in a file, which carries no key; further cards need contactUri()
    // with a key. An empty name gives the folder's URI with a trailing slash, which scanOrder()
    // strips from reported URIs.
    QString uri(const QString &relative) const { return AmicorVCard::contactUri(path(relative)); }
    static QStringList urisOf(const QSignalSpy &spy);

    DataHome m_data;
    QString m_folder;
};

void AmicorVCardTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    m_folder = m_data.vcardFolder();
    QCOMPARE(AmicorVCard::vcardsLocation(), m_folder);
    QCOMPARE(AmicorVCard::ownLocation(), m_folder + QLatin1String("/own/"));
    // The scheme part is the seven characters vcard:/ put before the absolute path, whose own
    // slash makes the second one. scan() relies on this when it cuts a path out of a URI with
    // mid(7).
    QCOMPARE(AmicorVCard::contactUri(QStringLiteral("/a/b/x.vcf")), QStringLiteral("vcard://a/b/x.vcf"));
}

// Qt Test calls this after every test function and every data row, failed ones included, so a row
// can write the same names as the one before.
void AmicorVCardTest::cleanup()
{
    // Each test starts without a vCard folder; everything else in the data home goes too.
    QVERIFY(clearFolder(m_data.path()));
}

// Takes the first argument of each recorded signal, which is the URI in contactAdded,
// contactChanged and contactRemoved alike. Order and repeats are kept, so comparing with a
// one-entry list also proves that the signal came just once.
QStringList AmicorVCardTest::urisOf(const QSignalSpy &spy)
{
    QStringList uris;
    for (const QList<QVariant> &arguments : spy)
        uris.append(arguments.at(0).toString());
    return uris;
}

void AmicorVCardTest::emptyFolder()
{
    QVERIFY(!QFileInfo::exists(m_folder));
    AmicorVCard monitor;
    QVERIFY(monitor.contacts().isEmpty());
    QVERIFY(monitor.isInitialFetchComplete());
    QVERIFY(monitor.initialFetchSuccess());
    QVERIFY(QFileInfo(m_folder).isDir());
}

void AmicorVCardTest::scan_data()
{
    // Paths are relative to the data home; the vCard folder is "amicorvcard". Each file
    // holds a card whose name is its own relative path. Links are "link>target".
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("unopenable");
    // Folders changed within the last moments are listed by the walk itself; settled ones
    // are listed ahead of it on the pool.
    QTest::addColumn<bool>("settled");

    QTest::newRow("patterns in any case")
        << QStringList{"amicorvcard/A.VCF", "amicorvcard/b.vcard", "amicorvcard/c.VcF", "amicorvcard/d.VCard",
                       "amicorvcard/notes.txt", "amicorvcard/e.vcf.bak", "amicorvcard/vcf"}
        << QStringList{}
        << QStringList{"amicorvcard/A.VCF", "amicorvcard/b.vcard", "amicorvcard/c.VcF", "amicorvcard/d.VCard"}
        << QStringList{} << false;
    QTest::newRow("subfolders at any depth")
        << QStringList{"amicorvcard/top.vcf", "amicorvcard/x/y/A.VCF", "amicorvcard/x/y/b.vcard",
                       "amicorvcard/x/y/notes.txt", "amicorvcard/x/y/z/w/deep.vcf", "amicorvcard/own/contact.vcard"}
        << QStringList{}
        << QStringList{"amicorvcard/top.vcf", "amicorvcard/x/y/A.VCF", "amicorvcard/x/y/b.vcard",
                       "amicorvcard/x/y/z/w/deep.vcf", "amicorvcard/own/contact.vcard"}
        << QStringList{} << false;
    QTest::newRow("hidden entries left out")
        << QStringList{"amicorvcard/.hidden.vcf", "amicorvcard/.sync/a.vcf", "amicorvcard/shown.vcf"}
        << QStringList{} << QStringList{"amicorvcard/shown.vcf"} << QStringList{} << false;
    QTest::newRow("folder named like a card is scanned and fails to open")
        << QStringList{"amicorvcard/x.vcf/inner.vcf"} << QStringList{}
        << QStringList{"amicorvcard/x.vcf/inner.vcf"} << QStringList{"amicorvcard/x.vcf"} << false;
    // As the writers refuse to change what lies outside, the scan doesn't read it.
    QTest::newRow("links out of the folder are skipped")
        << QStringList{"elsewhere/o.vcf", "elsewhere/p.vcf", "amicorvcard/a.vcf"}
        << QStringList{"amicorvcard/ext>elsewhere", "amicorvcard/p.vcf>elsewhere/p.vcf"}
        << QStringList{"amicorvcard/a.vcf"} << QStringList{} << false;
    // The way back from a linked folder is not its "..": the rest of the folder still counts.
    QTest::newRow("folders and cards beside a linked folder")
        << QStringList{"amicorvcard/z/inner/o.vcf", "amicorvcard/a/a.vcf", "amicorvcard/z/z.vcf", "amicorvcard/top.vcf"}
        << QStringList{"amicorvcard/b>amicorvcard/z/inner"}
        << QStringList{"amicorvcard/a/a.vcf", "amicorvcard/b/o.vcf", "amicorvcard/z/z.vcf", "amicorvcard/top.vcf"}
        << QStringList{} << false;
    // /dev/null stands for any device: /dev/zero would show the same flaw by never ending.
    QTest::newRow("link to a device is no card")
        << QStringList{"amicorvcard/a.vcf"} << QStringList{"amicorvcard/null.vcf>/dev/null"}
        << QStringList{"amicorvcard/a.vcf"} << QStringList{} << false;
    QTest::newRow("dangling link is no card")
        << QStringList{"amicorvcard/a.vcf"} << QStringList{"amicorvcard/gone.vcf>nowhere.vcf"}
        << QStringList{"amicorvcard/a.vcf"} << QStringList{} << false;
    QTest::newRow("link back up the tree ends the descent")
        << QStringList{"amicorvcard/a/card.vcf"} << QStringList{"amicorvcard/a/loop>amicorvcard"}
        << QStringList{"amicorvcard/a/card.vcf"} << QStringList{} << false;
    QTest::newRow("link loop between two folders ends the descent")
        << QStringList{"amicorvcard/p/p.vcf", "amicorvcard/q/q.vcf"}
        << QStringList{"amicorvcard/p/toq>amicorvcard/q", "amicorvcard/q/top>amicorvcard/p"}
        << QStringList{"amicorvcard/p/p.vcf", "amicorvcard/p/toq/q.vcf"} << QStringList{} << false;
    QTest::newRow("subfolders at any depth, settled")
        << QStringList{"elsewhere/o.vcf", "amicorvcard/top.vcf", "amicorvcard/x/y/A.VCF", "amicorvcard/x/y/b.vcard", "amicorvcard/x/y/.hidden.vcf",
                       "amicorvcard/x/y/z/w/deep.vcf", "amicorvcard/x/v/u.vcf", "amicorvcard/own/contact.vcard"}
        << QStringList{"amicorvcard/x/ext>elsewhere", "amicorvcard/x/y/z/loop>amicorvcard/x"}
        << QStringList{"amicorvcard/top.vcf", "amicorvcard/x/y/A.VCF", "amicorvcard/x/y/b.vcard",
                       "amicorvcard/x/y/z/w/deep.vcf", "amicorvcard/x/v/u.vcf", "amicorvcard/own/contact.vcard"}
        << QStringList{} << true;
}

void AmicorVCardTest::scan()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, unopenable);
    QFETCH(bool, settled);

    const QString home = m_data.path() + QLatin1Char('/');
    for (const QString &file : std::as_const(files))
        QVERIFY(CardFiles::write(home + file, CardFiles::card(file)));
    for (const QString &link : std::as_const(links)) {
        const QStringList parts = link.split(QLatin1Char('>'));
        QVERIFY(QDir().mkpath(QFileInfo(home + parts.at(0)).absolutePath()));
        const QString target = parts.at(1).startsWith(QLatin1Char('/')) ? parts.at(1) : home + parts.at(1);
        QVERIFY(QFile::link(target, home + parts.at(0)));
    }
    if (settled) {
        // A folder's state is trusted only once no change of the same moment could hide behind it.
        const auto allSettled = [&home] {
            QDirIterator it(home + QLatin1String("amicorvcard"), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            for (QString folder = it.path(); !folder.isEmpty(); folder = it.hasNext() ? it.next() : QString()) {
                struct stat status;
                if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || VCardFileStamp::of(status).racy)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allSettled(), 10000);
    }
    for (const QString &folder : std::as_const(unopenable))
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QLatin1String("error: couldn't open: \"") + home + folder + QLatin1Char('"')));

    AmicorVCard monitor;
    const QMap<QString, AbstractContact::Ptr> contacts = monitor.contacts();

    QStringList expectedUris;
    for (const QString &file : std::as_const(expected))
        expectedUris.append(AmicorVCard::contactUri(home + file));
    expectedUris.sort();
    QCOMPARE(contacts.keys(), expectedUris);

    // Each contact answers from its own file: the one written under its own name, or
    // reached through a link.
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it) {
        const QString name = it.value()->propertyValue(AbstractContact::NameProperty).toString();
        QVERIFY2(QFileInfo(home + name).canonicalFilePath() == QFileInfo(it.key().mid(7)).canonicalFilePath(),
                 qPrintable(name));
    }
    QVERIFY(monitor.isInitialFetchComplete());
    QVERIFY(monitor.initialFetchSuccess());
}

// A rewritten file must update the contact that callers already hold, not replace it, so there is
// a changed signal but neither an added nor a removed one.
void AmicorVCardTest::changedFileKeepsContact()
{
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card("Alice")));
    AmicorVCard monitor;
    const AbstractContact::Ptr contact = monitor.contacts().value(uri("a.vcf"));
    QVERIFY(contact);
    QSignalSpy changed(&monitor, &AllContactsMonitor::contactChanged);
    QSignalSpy added(&monitor, &AllContactsMonitor::contactAdded);
    QSignalSpy removed(&monitor, &AllContactsMonitor::contactRemoved);

    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card("Alicia")));
    QTRY_COMPARE(contact->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Alicia"));
    // One write can bring more than one report, so the test asks for at least one signal and looks
    // at the last.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toString(), uri("a.vcf"));
    QCOMPARE(changed.last().at(1).value<AbstractContact::Ptr>(), contact);
    QCOMPARE(monitor.contacts().value(uri("a.vcf")), contact);
    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 0);
}

void AmicorVCardTest::deletedFile()
{
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card("Alice")));
    QVERIFY(CardFiles::write(path("sub/b.vcf"), CardFiles::card("Bob")));
    AmicorVCard monitor;
    const QMap<QString, AbstractContact::Ptr> before = monitor.contacts();
    const AbstractContact::Ptr contact = before.value(uri("sub/b.vcf"));
    QSignalSpy removed(&monitor, &AllContactsMonitor::contactRemoved);

    QVERIFY(QFile::remove(path("sub/b.vcf")));
    QTRY_COMPARE(urisOf(removed), QStringList{uri("sub/b.vcf")});
    QCOMPARE(monitor.contacts().keys(), QStringList{uri("a.vcf")});
    // Holders keep a valid contact that no longer follows the file, and an earlier copy
    // of the map is not changed behind their back.
    QCOMPARE(contact->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Bob"));
    QCOMPARE(before.size(), 2);
}

// Unlike a rewrite, a deletion followed by a new file gives a new contact object under the same
// URI.
void AmicorVCardTest::deletedAndRecreated()
{
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card("Alice")));
    AmicorVCard monitor;
    const AbstractContact::Ptr old = monitor.contacts().value(uri("a.vcf"));
    QSignalSpy added(&monitor, &AllContactsMonitor::contactAdded);
    QSignalSpy removed(&monitor, &AllContactsMonitor::contactRemoved);

    QVERIFY(QFile::remove(path("a.vcf")));
    // The removal has to be seen before the file is written again. A deletion reported while the
    // path exists once more is ignored, as watcherReports() shows, and the old object would then
    // stay.
    QTRY_COMPARE(urisOf(removed), QStringList{uri("a.vcf")});
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card("Alice again")));
    QTRY_COMPARE(urisOf(added), QStringList{uri("a.vcf")});

    const AbstractContact::Ptr renewed = added.first().at(1).value<AbstractContact::Ptr>();
    // old still holds the first object, so its address can't have been reused and different
    // pointers mean different contacts.
    QVERIFY(renewed != old);
    QCOMPARE(monitor.contacts().value(uri("a.vcf")), renewed);
    QCOMPARE(renewed->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Alice again"));
}

void AmicorVCardTest::fileCreatedLater_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sibling");

    QTest::newRow("card in the vCard folder") << "a.vcf" << "b.vcard";
    QTest::newRow("card in an existing subfolder") << "old/a.vcf" << "old/b.vcf";
    QTest::newRow("card in a new subfolder") << "new/a.vcf" << "new/b.vcf";
    // write() makes all three folders and the card in one go, possibly before any of them is
    // watched; the card must then be found by scanning the new folder.
    QTest::newRow("card in new nested subfolders") << "n1/n2/n3/a.vcf" << "n1/n2/n3/b.vcf";
}

void AmicorVCardTest::fileCreatedLater()
{
    QFETCH(QString, file);
    QFETCH(QString, sibling);

    QVERIFY(QDir().mkpath(path("old")));
    AmicorVCard monitor;
    QSignalSpy added(&monitor, &AllContactsMonitor::contactAdded);

    QVERIFY(CardFiles::write(path(file), CardFiles::card(file)));
    QTRY_VERIFY(monitor.contacts().contains(uri(file)));
    // A card in a new folder can be met twice, by the scan of the folder and by a report of its
    // own, but must be announced once.
    QCOMPARE(urisOf(added), QStringList{uri(file)});
    QCOMPARE(added.first().at(1).value<AbstractContact::Ptr>()->propertyValue(AbstractContact::NameProperty).toString(),
             file);

    // The folder of the new file is watched from now on.
    QVERIFY(CardFiles::write(path(sibling), CardFiles::card(sibling)));
    QTRY_VERIFY(monitor.contacts().contains(uri(sibling)));
    QCOMPARE(urisOf(added), (QStringList{uri(file), uri(sibling)}));
}

void AmicorVCardTest::nonCardsNotFollowed_data()
{
    // Live reports follow exactly the files that the scan reads.
    QTest::addColumn<QString>("file");
    QTest::newRow("notes.txt") << "notes.txt";
    QTest::newRow("temporary file of sed -i") << "sedX1b2Qz";
    QTest::newRow("temporary file of an editor") << "tmp123";
    QTest::newRow("backup beside a card") << "a.vcf~";
    QTest::newRow("hidden card") << ".hidden.vcf";
    // nonCardsNotFollowed() makes .sync before the monitor starts, while .new below first appears
    // under the running monitor.
    QTest::newRow("card in a hidden folder") << ".sync/a.vcf";
    QTest::newRow("card in a new hidden folder") << ".new/a.vcf";
}

void AmicorVCardTest::nonCardsNotFollowed()
{
    QFETCH(QString, file);
    QVERIFY(QDir().mkpath(path(QStringLiteral(".sync"))));
    AmicorVCard monitor;
    QSignalSpy added(&monitor, &AllContactsMonitor::contactAdded);
    QSignalSpy changed(&monitor, &AllContactsMonitor::contactChanged);

    // Made, written again and removed; a card written last shows the reports were read.
    QVERIFY(CardFiles::write(path(file), CardFiles::card(QStringLiteral("Not a card"))));
    // The pauses let the event loop deliver the reports of each step, so that making, rewriting
    // and removing are not seen only as their end result.
    QTest::qWait(50);
    QVERIFY(CardFiles::write(path(file), CardFiles::card(QStringLiteral("Still not a card"))));
    QTest::qWait(50);
    QVERIFY(QFile::remove(path(file)));
    QVERIFY(CardFiles::write(path("card.vcf"), CardFiles::card(QStringLiteral("Card"))));
    QTRY_COMPARE(urisOf(added), QStringList{uri("card.vcf")});
    QCOMPARE(monitor.contacts().keys(), QStringList{uri("card.vcf")});
    QVERIFY(!urisOf(changed).contains(uri(file)));
}

void AmicorVCardTest::exports_data()
{
    // Whole address books in one file: every card a contact. Names are those of the
    // cards; URIs are given by their key after the file's path, "" for the first card.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("names");

    // Cards without a UID are keyed by name, percent-encoded as UTF-8: N:Jones;Mark reads Mark
    // Jones and gives Mark%20Jones, and the quoted-printable Zo=C3=AB reads Zoë and gives
    // Zo%C3%AB.
    QTest::newRow("vCard 2.1 phone export without UIDs")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Picard;Jean-Luc\r\nTEL;CELL:+1 555 0101\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Jones;Mark\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB\r\nEND:VCARD\r\n")
        << QStringList{"", "Mark%20Jones", "Zo%C3%AB"} << QStringList{"Jean-Luc Picard", "Mark Jones", "Zoë"};
    // In the key of the second card, / becomes %2F and # becomes %23 while the colons stay, so a #
    // or / in a UID can't be mistaken for part of the file path.
    QTest::newRow("vCard 3.0 mail export with UIDs")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:A\nUID:a-1\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nFN:B\nUID:urn:uuid:b/2#x\nEND:VCARD\n")
        << QStringList{"", "urn:uuid:b%2F2%23x"} << QStringList{"A", "B"};
    // The keys fall back step by step. The second card repeats UID u and takes its name, Same; the
    // third has no UID and finds Same taken, so it becomes Same-2; the fourth has just an address
    // to go by; the fifth has an unused UID.
    QTest::newRow("vCard 4.0 web export, UIDs repeated or missing")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Same\r\nUID:u\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Same\r\nUID:u\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Same\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nEMAIL:x@example.org\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Unique\r\nUID:v\r\nEND:VCARD\r\n")
        << QStringList{"", "Same", "Same-2", "x@example.org", "v"}
        << QStringList{"Same", "Same", "Same", "x@example.org", "Unique"};
    // The empty card doesn't use up the first place: Only still gets the URI without a key.
    QTest::newRow("empty cards and text between cards are no contacts")
        << QByteArray("header\r\nBEGIN:VCARD\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Only\r\nEND:VCARD\r\ntrailer")
        << QStringList{""} << QStringList{"Only"};
    // A second BEGIN closes the card before it, so Cut keeps the properties read so far instead of
    // swallowing those of Whole.
    QTest::newRow("a card cut off by the next one")
        << QByteArray("BEGIN:VCARD\r\nFN:Cut\r\nBEGIN:VCARD\r\nFN:Whole\r\nEND:VCARD\r\n")
        << QStringList{"", "Whole"} << QStringList{"Cut", "Whole"};
}

void AmicorVCardTest::exports()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, names);

    QVERIFY(CardFiles::write(path("sub/export.vcf"), content));
    AmicorVCard monitor;
    const QMap<QString, AbstractContact::Ptr> contacts = monitor.contacts();
    QStringList expected;
    for (const QString &key : std::as_const(keys))
        expected.append(AmicorVCard::contactUri(path("sub/export.vcf"), key));
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(contacts.keys(), sorted);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(contacts.value(expected.at(i))->propertyValue(AbstractContact::NameProperty).toString(), names.at(i));
        QString file;
        QString key;
        QVERIFY(AmicorVCard::locateCard(expected.at(i), file, key));
        QCOMPARE(file, path("sub/export.vcf"));
        QCOMPARE(key, keys.at(i));
    }
}

void AmicorVCardTest::locateCard_data()
{
    // Paths are relative to the vCard folder; a file "a#b.vcf" exists in it.
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("located");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    // @ is replaced by the vCard folder's path. x.vcf isn't on disk, so a URI is located by its
    // form, without the file having to exist.
    QTest::newRow("first card") << "vcard:/@/x.vcf" << true << "x.vcf" << "";
    QTest::newRow("further card") << "vcard:/@/x.vcf#urn:uuid:1%2F2" << true << "x.vcf" << "urn:uuid:1%2F2";
    // The whole path names an existing file here, so its # belongs to the name and no key is split
    // off.
    QTest::newRow("file name holding #") << "vcard:/@/a#b.vcf" << true << "a#b.vcf" << "";
    QTest::newRow("card of a file name holding #") << "vcard:/@/a#b.vcf#k" << true << "a#b.vcf" << "k";
    // f#g doesn't exist either, yet its # is no separator: a key holds no plain slash, since / is
    // written %2F, and here a slash follows.
    QTest::newRow("folder name holding #") << "vcard:/@/f#g/x.vcf" << true << "f#g/x.vcf" << "";
    QTest::newRow("another source") << "file:/@/x.vcf" << false << "" << "";
}

void AmicorVCardTest::locateCard()
{
    QFETCH(QString, uri);
    QFETCH(bool, located);
    QFETCH(QString, file);
    QFETCH(QString, key);
    QVERIFY(CardFiles::write(path("a#b.vcf"), CardFiles::card(QStringLiteral("Hash"))));
    QString foundFile;
    QString foundKey;
    // The fetched uri hides the member function of that name inside this test, so the URI is built
    // by replacing the @.
    QCOMPARE(AmicorVCard::locateCard(uri.replace(QLatin1Char('@'), m_folder), foundFile, foundKey), located);
    if (!located)
        return;
    QCOMPARE(foundFile, path(file));
    QCOMPARE(foundKey, key);
}

void AmicorVCardTest::exportChanges()
{
    // Editing, adding and removing one card of an export changes just its contact.
    const auto card = [](const char *name, const char *uid) -> QByteArray {
        // Without a UID line the card is keyed by its name, which Carol and Dave below depend on.
        return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QByteArray(name) + "\r\n"
            + (uid ? "UID:" + QByteArray(uid) + "\r\n" : QByteArray()) + "END:VCARD\r\n";
    };
    const QString file = path("export.vcf");
    const QString first = uri("export.vcf");
    // Bob is keyed by his UID, so his URI stays the same when he is renamed to Robert. Alice is
    // first in the file and goes without a key despite her UID.
    const QString bob = AmicorVCard::contactUri(file, QStringLiteral("b"));
    const QString carol = AmicorVCard::contactUri(file, QStringLiteral("Carol"));
    const QString dave = AmicorVCard::contactUri(file, QStringLiteral("Dave"));
    QVERIFY(CardFiles::write(file, card("Alice", "a") + card("Bob", "b") + card("Carol", nullptr)));
    AmicorVCard monitor;
    const auto sorted = [](QStringList uris) {
        uris.sort();
        return uris;
    };
    QCOMPARE(monitor.contacts().keys(), sorted({first, bob, carol}));
    const QMap<QString, AbstractContact::Ptr> before = monitor.contacts();
    QSignalSpy added(&monitor, &AllContactsMonitor::contactAdded);
    QSignalSpy changed(&monitor, &AllContactsMonitor::contactChanged);
    QSignalSpy removed(&monitor, &AllContactsMonitor::contactRemoved);
    // Lets late reports arrive and then empties the spies, so that each step counts only its own
    // signals.
    const auto settled = [&] {
        QTest::qWait(100); // reports of one write may come in more than one burst
        added.clear();
        changed.clear();
        removed.clear();
    };

    QVERIFY(CardFiles::write(file, card("Alice", "a") + card("Robert", "b") + card("Carol", nullptr)));
    QTRY_COMPARE(before.value(bob)->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Robert"));
    const QStringList changedUris = urisOf(changed);
    QCOMPARE(QSet<QString>(changedUris.cbegin(), changedUris.cend()), QSet<QString>{bob});
    QCOMPARE(added.count() + removed.count(), 0);
    settled();

    // Dave goes in second and moves the two cards behind him from places 2 and 3 to 3 and 4. Keys
    // don't come from places, so neither counts as changed.
    QVERIFY(CardFiles::write(file, card("Alice", "a") + card("Dave", nullptr) + card("Robert", "b") + card("Carol", nullptr)));
    QTRY_COMPARE(urisOf(added), QStringList{dave});
    QCOMPARE(changed.count() + removed.count(), 0);
    settled();

    QVERIFY(CardFiles::write(file, card("Alice", "a") + card("Dave", nullptr) + card("Robert", "b")));
    QTRY_COMPARE(urisOf(removed), QStringList{carol});
    QCOMPARE(changed.count() + added.count(), 0);
    QCOMPARE(monitor.contacts().keys(), sorted({first, dave, bob}));
    for (const QString &kept : {first, bob})
        QCOMPARE(monitor.contacts().value(kept), before.value(kept));
}

// Renaming a folder touches none of the files in it, so the monitor has to drop and find the cards
// below it from what happens to the folder.
void AmicorVCardTest::folderMovedAway()
{
    QVERIFY(CardFiles::write(path("sub/a.vcf"), CardFiles::card("Alice")));
    QVERIFY(CardFiles::write(path("sub/deeper/b.vcf"), CardFiles::card("Bob")));
    QVERIFY(CardFiles::write(path("stays.vcf"), CardFiles::card("Stays")));
    AmicorVCard monitor;
    QSignalSpy removed(&monitor, &AllContactsMonitor::contactRemoved);

    const QString outside = m_data.path() + QLatin1String("/moved");
    QVERIFY(QDir().rename(path("sub"), outside));
    QTRY_COMPARE(monitor.contacts().keys(), QStringList{uri("stays.vcf")});
    QStringList gone = urisOf(removed);
    gone.sort();
    QCOMPARE(gone, (QStringList{uri("sub/a.vcf"), uri("sub/deeper/b.vcf")}));

    // Moved back under another name, the cards come back under their new paths.
    QVERIFY(QDir().rename(outside, path("back")));
    QTRY_COMPARE(monitor.contacts().keys(), (QStringList{uri("back/a.vcf"), uri("back/deeper/b.vcf"), uri("stays.vcf")}));
}

void AmicorVCardTest::vcardFolderComesBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted and made again") << "delete";
    QTest::newRow("moved away and back") << "move";
    QTest::newRow("deleted with the folder above it") << "delete above";
}

void AmicorVCardTest::vcardFolderComesBack()
{
    QFETCH(QString, how);
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card(QStringLiteral("Alice"))));
    QVERIFY(CardFiles::write(path("sub/b.vcf"), CardFiles::card(QStringLiteral("Bob"))));
    AmicorVCard monitor;
    QCOMPARE(monitor.contacts().size(), 2);
    // The start writes the folder's index in the background, into the data folder removed below.
    QTRY_VERIFY(QFile::exists(VCardIndex::location()));

    const QString aside = m_data.path() + QLatin1String("/aside");
    if (how == QLatin1String("move"))
        QVERIFY(QDir().rename(m_folder, aside));
    else
        QVERIFY(QDir(how == QLatin1String("delete") ? m_folder : m_data.path()).removeRecursively());
    QTRY_VERIFY(monitor.contacts().isEmpty());

    // Away for a while: other changes of the folders above don't matter.
    QVERIFY(QDir().mkpath(m_data.path() + QLatin1String("/unrelated/deeper")));
    QVERIFY(CardFiles::write(m_data.path() + QLatin1String("/unrelated/x.vcf"), CardFiles::card(QStringLiteral("X"))));
    QTest::qWait(50);
    QVERIFY(monitor.contacts().isEmpty());

    if (how == QLatin1String("move")) {
        QVERIFY(QDir().rename(aside, m_folder));
        QTRY_COMPARE(monitor.contacts().keys(), (QStringList{uri("a.vcf"), uri("sub/b.vcf")}));
    } else {
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY(CardFiles::write(path("c.vcf"), CardFiles::card(QStringLiteral("Carol"))));
        QTRY_COMPARE(monitor.contacts().keys(), QStringList{uri("c.vcf")});
    }
    // And it is followed again as before.
    QVERIFY(CardFiles::write(path("later/d.vcf"), CardFiles::card(QStringLiteral("Dave"))));
    QTRY_VERIFY(monitor.contacts().contains(uri("later/d.vcf")));
}

void AmicorVCardTest::watcherReports()
{
    // The watcher's reports are played by hand here, before the real ones can arrive
    // from the event loop, to show each reaction on its own.
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card("Alice")));
    QVERIFY(CardFiles::write(path("sub/b.vcf"), CardFiles::card("Bob")));
    QVERIFY(CardFiles::write(path("sub/c.vcf"), CardFiles::card("Carol")));
    AmicorVCard monitor;
    // The watcher is a child object of the monitor; emitting its signals from outside runs the
    // monitor's slots directly, on this thread.
    auto *watcher = monitor.findChild<VxDirWatch *>();
    QVERIFY(watcher);
    const QMap<QString, AbstractContact::Ptr> before = monitor.contacts();
    QSignalSpy added(&monitor, &AllContactsMonitor::contactAdded);
    QSignalSpy changed(&monitor, &AllContactsMonitor::contactChanged);
    QSignalSpy removed(&monitor, &AllContactsMonitor::contactRemoved);

    // A deletion of a path that exists again, or of a file never read, changes nothing.
    Q_EMIT watcher->deleted(path("a.vcf"));
    Q_EMIT watcher->deleted(path("never.vcf"));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(monitor.contacts(), before);

    // A dirty file is read again into the same object.
    Q_EMIT watcher->dirty(path("a.vcf"));
    QCOMPARE(urisOf(changed), QStringList{uri("a.vcf")});
    QCOMPARE(changed.first().at(1).value<AbstractContact::Ptr>(), before.value(uri("a.vcf")));
    changed.clear();

    // A dirty folder is scanned again: known cards change, new ones are added, and one
    // that vanished stays until its deletion is reported.
    QVERIFY(QFile::remove(path("sub/c.vcf")));
    QVERIFY(CardFiles::write(path("sub/d.vcf"), CardFiles::card("Dave")));
    QVERIFY(CardFiles::write(path("sub/notes.txt"), CardFiles::card("Not scanned")));
    Q_EMIT watcher->dirty(path("sub"));
    // Two changes are on disk, but only the report played here counts: the real ones wait for the
    // event loop, which doesn't run in this test.
    QCOMPARE(urisOf(changed), QStringList{uri("sub/b.vcf")});
    QCOMPARE(urisOf(added), QStringList{uri("sub/d.vcf")});
    QCOMPARE(removed.count(), 0);
    QVERIFY(monitor.contacts().contains(uri("sub/c.vcf")));

    // A report for a card that is no file any more drops it, in case the watcher merged
    // its deletion into the report; the deletion itself then finds nothing to do.
    Q_EMIT watcher->dirty(path("sub/c.vcf"));
    QCOMPARE(urisOf(removed), QStringList{uri("sub/c.vcf")});
    Q_EMIT watcher->deleted(path("sub/c.vcf"));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(added.count(), 1);
    removed.clear();
    added.clear();

    // A card replaced by a folder goes, and the folder is read, whichever report comes.
    QVERIFY(QFile::remove(path("a.vcf")));
    QVERIFY(CardFiles::write(path("a.vcf/inner.vcf"), CardFiles::card("Inner")));
    // a.vcf exists again, as in the first step, but now as a folder, so the contact has to go.
    Q_EMIT watcher->deleted(path("a.vcf"));
    QCOMPARE(urisOf(removed), QStringList{uri("a.vcf")});
    Q_EMIT watcher->created(path("a.vcf"));
    QCOMPARE(urisOf(added), QStringList{uri("a.vcf/inner.vcf")});
    QCOMPARE(removed.count(), 1);
}

void AmicorVCardTest::rescanThroughLinks()
{
    // A folder reached through a link is read under the first path that led to it, by
    // every later scan too: no card gets a second contact, and no link loop is walked.
    QVERIFY(CardFiles::write(path("a/card-a.vcf"), CardFiles::card("A")));
    QVERIFY(CardFiles::write(path("b/card-b.vcf"), CardFiles::card("B")));
    // up leads back to the vCard folder and would be walked without end; side gives b a second
    // path.
    QVERIFY(QFile::link(m_folder, path("a/up")));
    QVERIFY(QFile::link(path("b"), path("a/side")));
    AmicorVCard monitor;
    // a is walked before b, so b is first reached as a/side and its card keeps that URI;
    // b/card-b.vcf is no contact of its own.
    const QStringList uris{uri("a/card-a.vcf"), uri("a/side/card-b.vcf")};
    QCOMPARE(monitor.contacts().keys(), uris);

    auto *watcher = monitor.findChild<VxDirWatch *>();
    QVERIFY(watcher);
    QSignalSpy added(&monitor, &AllContactsMonitor::contactAdded);
    QSignalSpy changed(&monitor, &AllContactsMonitor::contactChanged);
    // b is reported by its own path as well and has to lead back to the contact under a/side.
    // m_folder comes last and scans everything again.
    for (const QString &folder : {path("a"), path("b"), path("a/side"), m_folder})
        Q_EMIT watcher->dirty(folder);
    QCOMPARE(added.count(), 0);
    QCOMPARE(monitor.contacts().keys(), uris);
    QStringList seen = urisOf(changed);
    // The scans overlap, since that of a takes in a/side too, so the same card is reported changed
    // several times.
    seen.removeDuplicates();
    seen.sort();
    QCOMPARE(seen, uris);
}

void AmicorVCardTest::scanOrder_data()
{
    // The cards of a folder that turns up, in the order its scan must announce them: as a
    // walk reading one file after the other would, subfolders first and names compared
    // without regard to case, however many workers read them and in whatever order they
    // finish. Far more cards than one batch of the workers holds.
    QTest::addColumn<QStringList>("files");
    // Pads the number to three digits, in/c000.vcf to in/c149.vcf for 150, so that the order of
    // names is the order of numbers.
    const auto numbered = [](const QString &stem, int count) {
        QStringList files;
        for (int i = 0; i < count; ++i)
            files.append(stem + QStringLiteral("%1.vcf").arg(i, 3, 10, QLatin1Char('0')));
        return files;
    };
    QTest::newRow("one folder of many batches") << numbered(QStringLiteral("in/c"), 150);
    // By character code B (0x42) would come before a (0x61); without case, a comes first. deep
    // goes before the cards of a itself, and the cards directly in the top folder come last.
    QTest::newRow("subfolders first, depth first, then the folder's own cards")
        << numbered(QStringLiteral("in/a/deep/d"), 20) + numbered(QStringLiteral("in/a/x"), 40)
            + numbered(QStringLiteral("in/B/y"), 40) + numbered(QStringLiteral("in/z"), 40);
    // Ordered by character code this would be B, D, a, c.
    QTest::newRow("names compared without regard to case")
        << QStringList{QStringLiteral("in/a.vcf"), QStringLiteral("in/B.vcf"), QStringLiteral("in/c.vcf"),
                       QStringLiteral("in/D.vcf")};
}

void AmicorVCardTest::scanOrder()
{
    QFETCH(QStringList, files);
    // The monitor comes first, so its own starting scan finds nothing of these files and the
    // played report meets them as new.
    AmicorVCard monitor;
    auto *watcher = monitor.findChild<VxDirWatch *>();
    QVERIFY(watcher);
    // Written in reverse, so that the order on disk tells nothing.
    for (auto it = files.crbegin(); it != files.crend(); ++it)
        QVERIFY(CardFiles::write(path(*it), CardFiles::card(*it)));

    QStringList added;
    bool elsewhere = false;
    connect(&monitor, &AllContactsMonitor::contactAdded, this,
            [&](const QString &added_uri, const AbstractContact::Ptr &contact) {
                elsewhere |= QThread::currentThread() != QCoreApplication::instance()->thread();
                added.append(added_uri);
                // uri() of an empty name is the folder's URI with its slash; cutting off that many
                // characters leaves the relative path, in/c007.vcf for example, which is also the
                // card's name.
                QCOMPARE(contact->propertyValue(AbstractContact::NameProperty).toString(),
                         added_uri.mid(uri(QString()).size()));
            });
    // Played by hand, so that the whole scan runs inside this call.
    Q_EMIT watcher->created(path("in"));
    QVERIFY(!elsewhere);
    QStringList expected;
    for (const QString &file : std::as_const(files))
        expected.append(uri(file));
    // Not sorted on purpose, as the order is what is tested. Signals queued for later would be
    // missing here, since no event loop has run.
    QCOMPARE(added, expected);
}

void AmicorVCardTest::changedWhileRead()
{
    // While the scan announces the first card of a folder, the workers may have read the
    // others already. A card rewritten at that moment is announced as it is now, not as
    // it was read, and a card removed then is not announced at all.
    AmicorVCard monitor;
    auto *watcher = monitor.findChild<VxDirWatch *>();
    QVERIFY(watcher);
    QStringList files;
    for (int i = 0; i < 100; ++i)
        files.append(QStringLiteral("in/c%1.vcf").arg(i, 3, 10, QLatin1Char('0')));
    for (const QString &file : std::as_const(files))
        QVERIFY(CardFiles::write(path(file), CardFiles::card(QStringLiteral("Before"))));

    // With 100 cards, the ones at 70 and 90 lie well behind the first one, where a worker may or
    // may not have read them by then.
    const QString rewritten = uri(files.at(70));
    const QString removed = uri(files.at(90));
    QHash<QString, QString> announced;
    connect(&monitor, &AllContactsMonitor::contactAdded, this,
            [&](const QString &addedUri, const AbstractContact::Ptr &contact) {
                // The hash is empty only at the first announcement, so this runs once, in the
                // middle of the scan.
                if (announced.isEmpty()) {
                    // The new name is longer, so the file differs in size even if both writes fall
                    // on the same time stamp.
                    QVERIFY(CardFiles::write(path(files.at(70)), CardFiles::card(QStringLiteral("After, longer"))));
                    QVERIFY(QFile::remove(path(files.at(90))));
                }
                announced.insert(addedUri, contact->propertyValue(AbstractContact::NameProperty).toString());
            });
    // Opening the removed card has to fail with this warning, whether or not a worker had read it
    // before; without the warning the test fails.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("error: couldn't open: \"%1\"").arg(path(files.at(90)))));
    Q_EMIT watcher->created(path("in"));
    QCOMPARE(announced.size(), 99);
    QCOMPARE(announced.value(rewritten), QStringLiteral("After, longer"));
    QVERIFY(!announced.contains(removed));
    QVERIFY(!monitor.contacts().contains(removed));
}

// An edit goes to the file first, and the contact then follows in the same way as for a change
// made by another program.
void AmicorVCardTest::writeThrough()
{
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card("Before")));
    AmicorVCard monitor;
    const AbstractContact::Ptr contact = monitor.contacts().value(uri("a.vcf"));
    auto *editable = dynamic_cast<Amicor::AbstractEditableContact *>(contact.data());
    QVERIFY(editable);
    QSignalSpy changed(&monitor, &AllContactsMonitor::contactChanged);
    QSignalSpy added(&monitor, &AllContactsMonitor::contactAdded);
    QSignalSpy removed(&monitor, &AllContactsMonitor::contactRemoved);

    const QByteArray after = CardFiles::card("After");
    QVERIFY(editable->setPropertyValue(AbstractContact::VCardProperty, after));
    QCOMPARE(CardFiles::read(path("a.vcf")), after);
    // The object changes only once the watcher has brought the file back.
    QCOMPARE(contact->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Before"));

    QTRY_COMPARE(contact->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("After"));
    QVERIFY(urisOf(changed).contains(uri("a.vcf")));
    QCOMPARE(changed.last().at(1).value<AbstractContact::Ptr>(), contact);
    QCOMPARE(monitor.contacts().keys(), QStringList{uri("a.vcf")});
    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 0);
}

QTEST_GUILESS_MAIN(AmicorVCardTest)

#include "tst_amicorvcard.moc"
