// SPDX-License-Identifier: LGPL-2.1-or-later
// The vCard folder monitor over a folder that misbehaves: entries that can't be read,
// files that vanish or turn into folders under the scan, loops of links, a huge card.
// Whatever happens, the scan ends, every readable card is there once, and nothing that
// isn't a card becomes a contact.

#include "datahome.h"
#include "amicorvcard.h"

#include <abstractcontact.h>
#include <vcardconverter.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "testfiles.h"

#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

using Amicor::AbstractContact;

namespace
{
QByteArray card(const QString &name)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() + "\r\nEND:VCARD\r\n";
}


QString pathOf(const QString &uri)
{
    return uri.mid(AmicorVCard::contactUri(QString()).size());
}

/*
    A FIFO is opened for writing from a second thread. If the monitor blocks opening the
    FIFO for reading, that open lets it go on (it then reads an empty "card"), so a scan
    that would hang for good fails the test instead. When the monitor never opens it, the
    guard releases the writer at the end by opening the FIFO itself without blocking.
*/
class FifoWriter
{
public:
    explicit FifoWriter(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    ~FifoWriter()
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread.join();
        if (fd >= 0)
            ::close(fd);
    }
    Q_DISABLE_COPY(FifoWriter)

private:
    const QByteArray m_path;
    std::thread m_thread;
};
} // namespace

class VCardFolderFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void unreadableEntry_data();
    void unreadableEntry();
    void removedWhileBeingRead();
    void fileReplacedByFolder();
    void linkLoops();
    void hugeCard();
    void sparseGiant();
    void undecodableNames();
    void noCard_data();
    void noCard();
    void leftoversOfKilledWriters();
    void skippedFilesAreListed();

private:
    QString path(const QString &relative) const { return m_folder + QLatin1Char('/') + relative; }
    QString uri(const QString &relative) const { return AmicorVCard::contactUri(path(relative)); }
    // Returns once the monitor has handled every change made before the call: the watcher
    // reports in order, so a card written now and seen means all earlier reports were seen.
    void settle(AmicorVCard &monitor);
    QStringList uris(AmicorVCard &monitor) const { return monitor.contacts().keys(); }

    DataHome m_data;
    QString m_folder;
    int m_sentinels = 0;
};

void VCardFolderFaultsTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    m_folder = m_data.vcardFolder();
    QCOMPARE(AmicorVCard::vcardsLocation(), m_folder);
}

void VCardFolderFaultsTest::cleanup()
{
    QVERIFY(clearFolder(m_data.path()));
}

void VCardFolderFaultsTest::settle(AmicorVCard &monitor)
{
    const QString name = QStringLiteral("zz-sentinel-%1.vcf").arg(++m_sentinels);
    QVERIFY(writeFile(path(name), card(name)));
    QTRY_VERIFY_WITH_TIMEOUT(monitor.contacts().contains(uri(name)), 30000);
    QVERIFY(QFile::remove(path(name)));
    QTRY_VERIFY_WITH_TIMEOUT(!monitor.contacts().contains(uri(name)), 30000);
}

void VCardFolderFaultsTest::unreadableEntry_data()
{
    // Entries that are no regular file need not be listed at all; those that are listed
    // and can't be read give the warning.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("warns");
    // A dangling link is a card that was listed and is gone by the time it is read.
    QTest::newRow("dangling link") << QStringLiteral("dangling") << false;
    QTest::newRow("link to itself") << QStringLiteral("self-link") << false;
    QTest::newRow("folder named like a card") << QStringLiteral("folder") << true;
    // Opening a FIFO for reading waits for a writer: the scan must not.
    QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
    // A device is no card: /dev/zero would never end, /dev/null shows the same flaw safely.
    QTest::newRow("link to a device") << QStringLiteral("device") << false;
    QTest::newRow("no read permission") << QStringLiteral("mode-000") << true;
}

void VCardFolderFaultsTest::unreadableEntry()
{
    QFETCH(QString, kind);
    QFETCH(bool, warns);
    QVERIFY(writeFile(path(QStringLiteral("good.vcf")), card(QStringLiteral("Good"))));
    QVERIFY(writeFile(path(QStringLiteral("sub/other.vcard")), card(QStringLiteral("Other"))));
    QStringList expected = {uri(QStringLiteral("good.vcf")), uri(QStringLiteral("sub/other.vcard"))};

    // Puts the entry at \a relative; false if it can't.
    std::vector<std::unique_ptr<FifoWriter>> fifoWriters;
    const auto makeEntry = [&](const QString &relative) {
        const QString entry = path(relative);
        if (kind == QLatin1String("dangling"))
            return makeLink(m_data.filePath(QStringLiteral("gone.vcf")), entry);
        if (kind == QLatin1String("self-link"))
            return makeLink(entry, entry);
        if (kind == QLatin1String("folder")) {
            expected.append(uri(relative + QLatin1String("/inner.vcf")));
            return writeFile(entry + QLatin1String("/inner.vcf"), card(QStringLiteral("Inner")));
        }
        if (kind == QLatin1String("fifo")) {
            if (::mkfifo(QFile::encodeName(entry).constData(), 0644) != 0)
                return false;
            fifoWriters.push_back(std::make_unique<FifoWriter>(entry));
            return true;
        }
        if (kind == QLatin1String("device"))
            return makeLink(QStringLiteral("/dev/null"), entry);
        return writeFile(entry, card(QStringLiteral("Unreadable"))) && QFile::setPermissions(entry, QFile::Permissions());
    };
    if (kind == QLatin1String("mode-000") && ::geteuid() == 0)
        QSKIP("Permission bits don't stop root from reading.");

    const QString bad = path(QStringLiteral("sub/bad.vcf"));
    QVERIFY(makeEntry(QStringLiteral("sub/bad.vcf")));
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("error: couldn't open: \"%1\"").arg(bad)));
    AmicorVCard monitor;
    QVERIFY(monitor.isInitialFetchComplete());
    QVERIFY(monitor.initialFetchSuccess());
    expected.sort();
    QCOMPARE(uris(monitor), expected);
    QCOMPARE(monitor.contacts().value(uri(QStringLiteral("good.vcf")))->propertyValue(AbstractContact::NameProperty),
             QVariant(QStringLiteral("Good")));

    // The same kind of entry showing up while the monitor runs, and a rescan of its folder.
    QVERIFY(makeEntry(QStringLiteral("sub/late.vcf")));
    settle(monitor);
    QVERIFY(writeFile(path(QStringLiteral("sub/other.vcard")), card(QStringLiteral("Other, changed"))));
    QVERIFY(::utime(QFile::encodeName(path(QStringLiteral("sub"))).constData(), nullptr) == 0);
    settle(monitor);
    expected.sort();
    QCOMPARE(uris(monitor), expected);
    QCOMPARE(monitor.contacts().value(uri(QStringLiteral("sub/other.vcard")))->propertyValue(AbstractContact::NameProperty),
             QVariant(QStringLiteral("Other, changed")));
}

void VCardFolderFaultsTest::removedWhileBeingRead()
{
    AmicorVCard monitor;
    QVERIFY(uris(monitor).isEmpty());

    // A folder of three cards arrives at once. While the monitor reads the first card of
    // its listing, the other two are removed: they were listed, and are gone when read.
    const QString incoming = m_data.filePath(QStringLiteral("incoming"));
    for (const QString &name : {QStringLiteral("a.vcf"), QStringLiteral("b.vcf"), QStringLiteral("c.vcf")})
        QVERIFY(writeFile(incoming + QLatin1Char('/') + name, card(name)));
    const QString a = uri(QStringLiteral("incoming/a.vcf"));
    QStringList removedOnTheWay;
    connect(&monitor, &AmicorVCard::contactAdded, this, [&](const QString &added) {
        if (added != a || !removedOnTheWay.isEmpty())
            return;
        for (const QString &name : {QStringLiteral("b.vcf"), QStringLiteral("c.vcf")}) {
            if (QFile::remove(path(QStringLiteral("incoming/") + name)))
                removedOnTheWay.append(name);
        }
    });
    QSignalSpy removed(&monitor, &AmicorVCard::contactRemoved);
    QVERIFY(QDir().rename(incoming, path(QStringLiteral("incoming"))));

    QTRY_VERIFY_WITH_TIMEOUT(monitor.contacts().contains(a), 30000);
    settle(monitor);
    QCOMPARE(removedOnTheWay, (QStringList{QStringLiteral("b.vcf"), QStringLiteral("c.vcf")}));
    QCOMPARE(uris(monitor), QStringList{a});
    for (const QList<QVariant> &arguments : std::as_const(removed))
        QVERIFY2(arguments.at(0).toString().contains(QLatin1String("sentinel")), qPrintable(arguments.at(0).toString()));
}

void VCardFolderFaultsTest::fileReplacedByFolder()
{
    QVERIFY(writeFile(path(QStringLiteral("x.vcf")), card(QStringLiteral("Was a file"))));
    QVERIFY(writeFile(path(QStringLiteral("keep.vcf")), card(QStringLiteral("Keep"))));
    AmicorVCard monitor;
    QCOMPARE(uris(monitor), (QStringList{uri(QStringLiteral("keep.vcf")), uri(QStringLiteral("x.vcf"))}));
    QSignalSpy removed(&monitor, &AmicorVCard::contactRemoved);

    // A folder of the same name takes the file's place.
    const QString replacement = m_data.filePath(QStringLiteral("replacement"));
    QVERIFY(writeFile(replacement + QLatin1String("/inner.vcf"), card(QStringLiteral("Inner"))));
    QVERIFY(QFile::remove(path(QStringLiteral("x.vcf"))));
    QVERIFY(QDir().rename(replacement, path(QStringLiteral("x.vcf"))));

    QTRY_VERIFY_WITH_TIMEOUT(monitor.contacts().contains(uri(QStringLiteral("x.vcf/inner.vcf"))), 30000);
    settle(monitor);
    // The file's contact is gone: a folder is no card.
    QCOMPARE(uris(monitor), (QStringList{uri(QStringLiteral("keep.vcf")), uri(QStringLiteral("x.vcf/inner.vcf"))}));
    QVERIFY(removed.contains(QVariantList{uri(QStringLiteral("x.vcf"))}));
}

void VCardFolderFaultsTest::linkLoops()
{
    const QString outside = m_data.filePath(QStringLiteral("outside"));
    QVERIFY(writeFile(path(QStringLiteral("a/card-a.vcf")), card(QStringLiteral("A"))));
    QVERIFY(makeLink(QStringLiteral(".."), path(QStringLiteral("a/up"))));
    QVERIFY(makeLink(QStringLiteral("."), path(QStringLiteral("a/self"))));
    QVERIFY(writeFile(path(QStringLiteral("b/card-b.vcf")), card(QStringLiteral("B"))));
    QVERIFY(makeLink(QStringLiteral("../c"), path(QStringLiteral("b/to-c"))));
    QVERIFY(writeFile(path(QStringLiteral("c/card-c.vcf")), card(QStringLiteral("C"))));
    QVERIFY(makeLink(QStringLiteral("../b"), path(QStringLiteral("c/to-b"))));
    // Out of the tree and back in again.
    QVERIFY(writeFile(outside + QLatin1String("/card-o.vcf"), card(QStringLiteral("O"))));
    QVERIFY(makeLink(outside, path(QStringLiteral("out"))));
    QVERIFY(makeLink(m_folder, outside + QLatin1String("/back")));

    AmicorVCard monitor; // returns: the descent ends
    QVERIFY(monitor.initialFetchSuccess());

    // Each card file once, whichever path led to it first.
    const auto files = [&] {
        QStringList canonical;
        const QStringList contactUris = uris(monitor);
        for (const QString &contactUri : contactUris)
            canonical.append(QFileInfo(pathOf(contactUri)).canonicalFilePath());
        canonical.sort();
        return canonical;
    };
    const QString root = QFileInfo(m_folder).canonicalFilePath();
    // The link out of the tree is skipped, as the writers refuse what lies outside.
    QStringList expected = {root + QLatin1String("/a/card-a.vcf"), root + QLatin1String("/b/card-b.vcf"),
                            root + QLatin1String("/c/card-c.vcf")};
    expected.sort();
    QCOMPARE(files(), expected);

    // The folders in the loops are still followed, each card still once.
    QVERIFY(writeFile(path(QStringLiteral("c/new.vcf")), card(QStringLiteral("New"))));
    QTRY_COMPARE_WITH_TIMEOUT(files().size(), expected.size() + 1, 30000);
    settle(monitor);
    expected.append(root + QLatin1String("/c/new.vcf"));
    expected.sort();
    QCOMPARE(files(), expected);
}

void VCardFolderFaultsTest::hugeCard()
{
    // 50 MiB of vCard text, nearly all of it an embedded photo in folded Base64.
    constexpr qsizetype photoSize = 38 * 1024 * 1024;
    QByteArray photo(photoSize, Qt::Uninitialized);
    QRandomGenerator generator(50);
    generator.fillRange(reinterpret_cast<quint32 *>(photo.data()), photoSize / 4);
    const QByteArray base64 = photo.toBase64();
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big Card\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
    text.reserve(text.size() + base64.size() + base64.size() / 37 + 64);
    for (qsizetype offset = 0; offset < base64.size(); offset += 74) {
        if (offset > 0)
            text += "\r\n ";
        text += QByteArrayView(base64).sliced(offset, qMin<qsizetype>(74, base64.size() - offset));
    }
    text += "\r\nEND:VCARD\r\n";
    QVERIFY(text.size() > 50 * 1024 * 1024);
    QVERIFY(writeFile(path(QStringLiteral("big.vcf")), text));
    QVERIFY(writeFile(path(QStringLiteral("small.vcf")), card(QStringLiteral("Small"))));

    AmicorVCard monitor;
    QCOMPARE(uris(monitor), (QStringList{uri(QStringLiteral("big.vcf")), uri(QStringLiteral("small.vcf"))}));
    const AbstractContact::Ptr big = monitor.contacts().value(uri(QStringLiteral("big.vcf")));
    QCOMPARE(big->propertyValue(AbstractContact::NameProperty), QVariant(QStringLiteral("Big Card")));
    // The photo comes through whole.
    const VxContacts::Addressee entry =
        VxContacts::VCardConverter().parseVCard(big->propertyValue(AbstractContact::VCardProperty).toByteArray());
    QCOMPARE(entry.photo().rawData().size(), photo.size());
    QVERIFY(entry.photo().rawData() == photo);
}

void VCardFolderFaultsTest::sparseGiant()
{
    // 64 GiB that take no disk space: a reader allocating by the size would abort.
    const QString giant = path(QStringLiteral("x.vcf"));
    QVERIFY(writeFile(giant, card(QStringLiteral("Giant"))));
    QVERIFY(::truncate(QFile::encodeName(giant).constData(), off_t(64) << 30) == 0);
    QVERIFY(writeFile(path(QStringLiteral("good.vcf")), card(QStringLiteral("Good"))));
    QVERIFY(writeFile(path(QStringLiteral("sub/other.vcf")), card(QStringLiteral("Other"))));
    const QByteArray warning = "skipping a card file larger than 128 MiB: \"" + QFile::encodeName(giant) + '"';

    QTest::ignoreMessage(QtWarningMsg, warning.constData());
    AmicorVCard monitor;
    QCOMPARE(uris(monitor), (QStringList{uri(QStringLiteral("good.vcf")), uri(QStringLiteral("sub/other.vcf"))}));

    // Touched while the monitor runs, it is skipped again, without a second warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("larger than")));
    QVERIFY(::utime(QFile::encodeName(giant).constData(), nullptr) == 0);
    settle(monitor);
    QCOMPARE(uris(monitor), (QStringList{uri(QStringLiteral("good.vcf")), uri(QStringLiteral("sub/other.vcf"))}));
}

void VCardFolderFaultsTest::undecodableNames()
{
    // Names from an old Latin-1 archive in a UTF-8 system: told once each, never dropped
    // without a word, and the cards beside them are read.
    QVERIFY(writeFile(path(QStringLiteral("archive/good.vcf")), card(QStringLiteral("Good"))));
    const QByteArray folder = QFile::encodeName(path(QStringLiteral("archive")));
    const QByteArrayList names{QByteArray("caf\xe9.vcf"), QByteArray("M\xfcller.vcard")};
    // Qt can't name them to remove them: they go the way they came.
    const auto removing = qScopeGuard([&] {
        for (const QByteArray &name : names)
            ::unlink(QByteArray(folder + '/' + name).constData());
    });
    for (const QByteArray &name : names) {
        const QByteArray file = folder + '/' + name;
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        const QByteArray text = card(QStringLiteral("Latin"));
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    }
    const QString warning = QStringLiteral("skipping a file whose name is not valid in the file-name encoding: \"%1/%2\"");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning.arg(path(QStringLiteral("archive")), QStringLiteral("M%FCller.vcard"))));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning.arg(path(QStringLiteral("archive")), QStringLiteral("caf%E9.vcf"))));
    AmicorVCard monitor;
    QCOMPARE(uris(monitor), QStringList{uri(QStringLiteral("archive/good.vcf"))});

    // Scanned again, they are not told again.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("not valid in the file-name encoding")));
    QVERIFY(writeFile(path(QStringLiteral("archive/more.vcf")), card(QStringLiteral("More"))));
    QVERIFY(::utime(folder.constData(), nullptr) == 0);
    settle(monitor);
    QCOMPARE(uris(monitor), (QStringList{uri(QStringLiteral("archive/good.vcf")), uri(QStringLiteral("archive/more.vcf"))}));
}

void VCardFolderFaultsTest::noCard_data()
{
    // What a file named like a card may hold instead, and what is kept of it.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVariant>("name"); // invalid: no contact at all

    QTest::newRow("plain text") << QByteArray("Call Alice back on Monday.\n") << QVariant();
    QTest::newRow("empty file") << QByteArray() << QVariant();
    QTest::newRow("truncated header") << QByteArray("BEGIN:VCA") << QVariant();
    QByteArray junk(4096, Qt::Uninitialized);
    QRandomGenerator(13).fillRange(reinterpret_cast<quint32 *>(junk.data()), junk.size() / 4);
    junk.replace("BEGIN:", "begin_");
    QTest::newRow("binary junk") << junk << QVariant();
    QTest::newRow("a card with nothing in it") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n") << QVariant();
    QTest::newRow("a card cut off keeps what was read")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Partial\r\nTEL;TYPE=CE") << QVariant(QStringLiteral("Partial"));
    QTest::newRow("junk lines in a card are skipped")
        << QByteArray("BEGIN:VCARD\r\n\x01\x02\xff\r\nFN:Kept\r\n:::\r\nEND:VCARD\r\n") << QVariant(QStringLiteral("Kept"));
}

void VCardFolderFaultsTest::noCard()
{
    QFETCH(QByteArray, content);
    QFETCH(QVariant, name);
    const QString file = path(QStringLiteral("sub/odd.vcf"));
    QVERIFY(writeFile(file, content));
    QVERIFY(writeFile(path(QStringLiteral("good.vcf")), card(QStringLiteral("Good"))));
    const QByteArray warning = "skipping a file that holds no vCard: \"" + QFile::encodeName(file) + '"';
    if (!name.isValid())
        QTest::ignoreMessage(QtWarningMsg, warning.constData());

    AmicorVCard monitor;
    QStringList expected{uri(QStringLiteral("good.vcf"))};
    if (name.isValid())
        expected.append(uri(QStringLiteral("sub/odd.vcf")));
    QCOMPARE(uris(monitor), expected);
    if (name.isValid())
        QCOMPARE(monitor.contacts().value(expected.last())->propertyValue(AbstractContact::NameProperty), name);

    // Live: a card that turns into no card goes, with the warning; a file without any
    // written again warns no more.
    if (name.isValid()) {
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
        QVERIFY(writeFile(file, "nothing left"));
        settle(monitor);
        QCOMPARE(uris(monitor), QStringList{uri(QStringLiteral("good.vcf"))});
    }
    QTest::failOnWarning(QRegularExpression(QStringLiteral("holds no vCard")));
    QVERIFY(writeFile(file, name.isValid() ? QByteArray("still nothing") : content + "\n"));
    settle(monitor);
    QCOMPARE(uris(monitor), QStringList{uri(QStringLiteral("good.vcf"))});
}

void VCardFolderFaultsTest::leftoversOfKilledWriters()
{
    // A writer killed between writing aside and renaming leaves a hidden file behind.
    const auto aged = [](const QString &file, int seconds) {
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
    };
    const QString stale = path(QStringLiteral("own/.contact.vcard.0k3x9za"));
    const QString staleKeys = path(QStringLiteral(".amicor-cardkeys.Ab3xYz"));
    const QString young = path(QStringLiteral("own/.contact-2.vcard.1abcdef"));
    const QString usersOwn = path(QStringLiteral("own/.contact.vcard.bak"));
    for (const QString &file : {stale, staleKeys, young, usersOwn})
        QVERIFY(writeFile(file, card(QStringLiteral("Half"))));
    for (const QString &file : {stale, staleKeys, usersOwn})
        QVERIFY(aged(file, 120));
    QVERIFY(aged(young, 10)); // perhaps still being written

    AmicorVCard monitor;
    QVERIFY(uris(monitor).isEmpty());
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(!QFileInfo::exists(staleKeys));
    QVERIFY(QFileInfo::exists(young));
    QVERIFY(QFileInfo::exists(usersOwn));
}

void VCardFolderFaultsTest::skippedFilesAreListed()
{
    // What gives no contact is listed, once each, for a program to tell its user.
    const QString outside = m_data.filePath(QStringLiteral("outside/o.vcf"));
    QVERIFY(writeFile(outside, card(QStringLiteral("Outside"))));
    QVERIFY(makeLink(outside, path(QStringLiteral("linked.vcf"))));
    QVERIFY(writeFile(path(QStringLiteral("sub/notes.vcf")), "no card here"));
    QVERIFY(writeFile(path(QStringLiteral("good.vcf")), card(QStringLiteral("Good"))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("leads out of the vCard folder")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("holds no vCard")));

    AmicorVCard monitor;
    QCOMPARE(uris(monitor), QStringList{uri(QStringLiteral("good.vcf"))});
    const QStringList skipped = monitor.property("skippedFiles").toStringList();
    QCOMPARE(skipped,
             (QStringList{QStringLiteral("skipping a link that leads out of the vCard folder: \"%1\"").arg(path(QStringLiteral("linked.vcf"))),
                          QStringLiteral("skipping a file that holds no vCard: \"%1\"").arg(path(QStringLiteral("sub/notes.vcf")))}));

    // Mended, it leaves the list.
    QSignalSpy changed(&monitor, SIGNAL(skippedFilesChanged()));
    QVERIFY(writeFile(path(QStringLiteral("sub/notes.vcf")), card(QStringLiteral("Notes"))));
    QTRY_COMPARE(monitor.property("skippedFiles").toStringList().size(), 1);
    QVERIFY(changed.count() >= 1);
}

QTEST_GUILESS_MAIN(VCardFolderFaultsTest)
#include "tst_vcardfolderfaults.moc"
