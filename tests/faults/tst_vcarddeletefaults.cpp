// SPDX-License-Identifier: LGPL-2.1-or-later
// Deleting a contact of the vCard source with URIs whose paths lead out of the vCard
// folder: by "..", through symbolic links, into siblings whose names merely begin
// with "amicorvcard". Nothing outside the folder may go.

#include "datahome.h"

#include <personpluginmanager.h>

#include <basepersonsdatasourcev2.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include "testfiles.h"

#include <atomic>
#include <thread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace PersonPluginManager = Amicor::PersonPluginManager;

namespace
{
// Every entry below \a root, links not followed, as relative path to what it is.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Sorted by path, so two snapshots compare equal whatever order the folders were read in.
    QMap<QString, QByteArray> entries;
    // System entries include links whose target is gone. Without the flag to follow links, the
    // iterator doesn't descend into sub/up or sub/home, which lead back to folders above them.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QByteArray what;
        // Must come before isDir(), which follows links and would record a linked folder as a
        // plain one.
        if (info.isSymLink()) {
            what = "link to " + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            what = "folder";
        } else {
            QFile file(info.filePath());
            // The hash reveals a card that was rewritten, not only one that is gone.
            what = file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                                                  : QByteArray("unreadable");
        }
        entries.insert(base.relativeFilePath(info.filePath()), what);
    }
    return entries;
}
} // namespace

// init() and cleanup() run around every data row, so each row starts from the same full tree
// whatever the one before deleted. The source is looked up once and shared by all rows.
class VCardDeleteFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pathsLeavingTheFolder_data();
    void pathsLeavingTheFolder();
    void pathsInsideTheFolder_data();
    void pathsInsideTheFolder();
    void folderSwappedForALink_data();
    void folderSwappedForALink();

private:
    QString resolve(QString relative) const;

    DataHome m_data;
    QString m_folder;
    // Borrowed from the plug-in manager and not deleted here.
    Amicor::BasePersonsDataSourceV2 *m_source = nullptr;
};

void VCardDeleteFaultsTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), m_data.path());
    m_folder = m_data.vcardFolder();
    // The cast also gives null for a source without the V2 interface, which the tests below call
    // directly.
    m_source = qobject_cast<Amicor::BasePersonsDataSourceV2 *>(PersonPluginManager::dataSource(QStringLiteral("vcard")));
    QVERIFY2(m_source, "the vCard plug-in was not discovered");
}

void VCardDeleteFaultsTest::init()
{
    // Inside the folder.
    QVERIFY(writeFile(m_folder + QLatin1String("/inside.vcf"), "BEGIN:VCARD\r\nFN:Inside\r\nEND:VCARD\r\n"));
    QVERIFY(writeFile(m_folder + QLatin1String("/sub/deep.vcf"), "BEGIN:VCARD\r\nFN:Deep\r\nEND:VCARD\r\n"));
    // From sub, ".." is the vCard folder, so sub/up/inside.vcf is inside.vcf again: a link that
    // does not lead out.
    QVERIFY(makeLink(QStringLiteral(".."), m_folder + QLatin1String("/sub/up")));
    // Outside it, each with a card that must survive.
    for (const char *folder : {"", "/outside", "/amicorvcard-old", "/amicorvcardx", "/amicorvcard.bak/own"})
        QVERIFY(writeFile(m_data.path() + QLatin1String(folder) + QLatin1String("/victim.vcf"),
                          "BEGIN:VCARD\r\nFN:Victim\r\nEND:VCARD\r\n"));
    // Links inside that lead out.
    QVERIFY(makeLink(m_data.path() + QLatin1String("/outside"), m_folder + QLatin1String("/link")));
    // Resolved from the folder holding the link, so it reaches the same place as the absolute link
    // above.
    QVERIFY(makeLink(QStringLiteral("../outside"), m_folder + QLatin1String("/relative-link")));
    QVERIFY(makeLink(m_data.path() + QLatin1String("/outside/victim.vcf"), m_folder + QLatin1String("/linked.vcf")));
    // Leads to the parent of the vCard folder, so every sibling can be reached through it.
    QVERIFY(makeLink(m_data.path(), m_folder + QLatin1String("/sub/home")));
}

void VCardDeleteFaultsTest::cleanup()
{
    // Whatever a row left behind would otherwise show up in the next row's tree.
    QVERIFY(clearFolder(m_data.path()));
}

// "@" stands for the data folder, which holds the vCard folder "amicorvcard".
QString VCardDeleteFaultsTest::resolve(QString relative) const
{
    // Replaces every "@", as one row has two. With /tmp/x as data folder, that row climbs from
    // /tmp/x/amicorvcard/sub to the root, where further ".." stay put, and then descends through
    // /tmp/x to victim.vcf. The argument is taken by value because replace() changes it in place.
    return relative.replace(QLatin1Char('@'), m_data.path());
}

void VCardDeleteFaultsTest::pathsLeavingTheFolder_data()
{
    QTest::addColumn<QString>("path");
    // Whether deleting the link itself, which lies inside, is allowed (its target never is).
    QTest::addColumn<bool>("mayRemoveLink");

    // As text this path begins with the vCard folder, so comparing prefixes before resolving ".."
    // would accept it.
    QTest::newRow("up with ..") << QStringLiteral("@/amicorvcard/../victim.vcf") << false;
    QTest::newRow("up from a subfolder") << QStringLiteral("@/amicorvcard/sub/../../victim.vcf") << false;
    QTest::newRow("far up and down again") << QStringLiteral("@/amicorvcard/sub/../../../../../..@/victim.vcf") << false;
    QTest::newRow("into a sibling by ..") << QStringLiteral("@/amicorvcard/../outside/victim.vcf") << false;
    // Here the prefix matches even after resolving; only a comparison that includes the separator
    // after "amicorvcard" tells the sibling apart.
    QTest::newRow("sibling amicorvcard-old") << QStringLiteral("@/amicorvcard-old/victim.vcf") << false;
    QTest::newRow("sibling amicorvcardx") << QStringLiteral("@/amicorvcardx/victim.vcf") << false;
    QTest::newRow("sibling amicorvcard.bak") << QStringLiteral("@/amicorvcard.bak/own/victim.vcf") << false;
    QTest::newRow("sibling by .. from inside") << QStringLiteral("@/amicorvcard/sub/../../amicorvcardx/victim.vcf") << false;
    QTest::newRow("linked folder") << QStringLiteral("@/amicorvcard/link/victim.vcf") << false;
    QTest::newRow("relative linked folder") << QStringLiteral("@/amicorvcard/relative-link/victim.vcf") << false;
    // Text clean-up and file system disagree here. Dropping "link/.." as text gives
    // amicorvcard/outside/victim.vcf, which doesn't exist; the system follows the link first, so
    // ".." is the data folder and the path reaches the real outside/victim.vcf.
    QTest::newRow("linked folder, then ..") << QStringLiteral("@/amicorvcard/link/../outside/victim.vcf") << false;
    QTest::newRow("link in a subfolder to the data folder") << QStringLiteral("@/amicorvcard/sub/home/victim.vcf") << false;
    QTest::newRow("through a link, into a sibling") << QStringLiteral("@/amicorvcard/sub/home/amicorvcardx/victim.vcf") << false;
    // The only row that allows a removal: deleting a linked name takes away the link and leaves
    // its target.
    QTest::newRow("linked file") << QStringLiteral("@/amicorvcard/linked.vcf") << true;
    QTest::newRow("the folder itself") << QStringLiteral("@/amicorvcard") << false;
    QTest::newRow("the folder, with a separator") << QStringLiteral("@/amicorvcard/") << false;
    QTest::newRow("the folder, by .") << QStringLiteral("@/amicorvcard/.") << false;
    QTest::newRow("the data folder") << QStringLiteral("@") << false;
    // Decoded, this is the first row again; taken literally, it names a folder that doesn't exist.
    // Both readings must be refused.
    QTest::newRow("dots written as URL escapes") << QStringLiteral("@/amicorvcard/%2e%2e/victim.vcf") << false;
}

void VCardDeleteFaultsTest::pathsLeavingTheFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, mayRemoveLink);
    const QString uri = QLatin1String("vcard:/") + resolve(path);
    // Covers the whole data folder, so a wrongly deleted card inside is noticed as well as a
    // victim outside.
    QMap<QString, QByteArray> before = snapshot(m_data.path());

    // Through the plug-in manager, as applications delete, and at the source itself.
    const bool deleted = PersonPluginManager::deleteContact(uri);
    // Asks the source directly, so a refusal made only by the manager would not be enough. Both
    // calls precede the second snapshot, and one comparison judges them together.
    const bool deletedAgain = m_source->deleteContact(uri);

    QMap<QString, QByteArray> after = snapshot(m_data.path());
    // The link may be gone or still there, so its entry is dropped from both maps and the results
    // aren't checked. Its target, outside/victim.vcf, stays in the comparison.
    if (mayRemoveLink) {
        before.remove(QStringLiteral("amicorvcard/linked.vcf"));
        after.remove(QStringLiteral("amicorvcard/linked.vcf"));
    } else {
        QVERIFY(!deleted);
        QVERIFY(!deletedAgain);
    }
    QCOMPARE(after, before);
}

void VCardDeleteFaultsTest::pathsInsideTheFolder_data()
{
    // What must still work: the checks refuse only what leaves the folder.
    QTest::addColumn<QString>("path");
    // Relative to the data folder, like the keys of snapshot().
    QTest::addColumn<QString>("removed");
    QTest::newRow("a card") << QStringLiteral("@/amicorvcard/inside.vcf") << QStringLiteral("amicorvcard/inside.vcf");
    QTest::newRow("a card in a subfolder") << QStringLiteral("@/amicorvcard/sub/deep.vcf")
                                          << QStringLiteral("amicorvcard/sub/deep.vcf");
    QTest::newRow("with .. that stays inside") << QStringLiteral("@/amicorvcard/sub/../inside.vcf")
                                              << QStringLiteral("amicorvcard/inside.vcf");
    QTest::newRow("through a link that stays inside") << QStringLiteral("@/amicorvcard/sub/up/inside.vcf")
                                                     << QStringLiteral("amicorvcard/inside.vcf");
}

void VCardDeleteFaultsTest::pathsInsideTheFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, removed);
    QMap<QString, QByteArray> expected = snapshot(m_data.path());
    // remove() returns the number of entries taken out; zero would mean the card was never there
    // to delete.
    QVERIFY(expected.remove(removed));

    QVERIFY(PersonPluginManager::deleteContact(QLatin1String("vcard:/") + resolve(path)));
    // Exactly that one entry may be missing; the links used on the way must remain.
    QCOMPARE(snapshot(m_data.path()), expected);
}

void VCardDeleteFaultsTest::folderSwappedForALink_data()
{
    // While the source works on a card of the subfolder "swap", a thread keeps swapping
    // that folder with a link to a folder outside, which holds files of the same names.
    QTest::addColumn<QString>("operation");
    QTest::newRow("delete a card file") << QStringLiteral("delete");
    QTest::newRow("delete one card of an export") << QStringLiteral("delete card");
    QTest::newRow("add a card into own/") << QStringLiteral("add");
}

// Checking a path and then acting on it leaves a gap in which a folder can turn into a link. A
// thread swaps the two names without pause while this one repeats the operation, and the outside
// folder must come out unchanged.
void VCardDeleteFaultsTest::folderSwappedForALink()
{
    QFETCH(QString, operation);
    const QByteArray one = "BEGIN:VCARD\r\nFN:One\r\nEND:VCARD\r\n";
    const QByteArray two = "BEGIN:VCARD\r\nFN:Two\r\nEND:VCARD\r\n";
    const bool adding = operation == QLatin1String("add");
    // The name being swapped has to be the folder the operation works in: own/ for adding, swap/
    // for both deletions.
    const QString swapped = m_folder + (adding ? QLatin1String("/own") : QLatin1String("/swap"));
    const QString link = m_folder + QLatin1String("/swap-link");
    const QString outside = m_data.path() + QLatin1String("/target");
    // The same two cards as inside, so an operation that strays through the link finds something
    // to delete or rewrite.
    QVERIFY(writeFile(outside + QLatin1String("/c.vcf"), one + two));
    QVERIFY(QDir().mkpath(swapped));
    QVERIFY(makeLink(outside, link));
    const QMap<QString, QByteArray> outsideBefore = snapshot(outside);

    // The real folder is kept open: its cards are put back through it wherever it is.
    const int folder = ::open(QFile::encodeName(swapped).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folder >= 0);
    const auto restore = [&] {
        // Opened relative to the descriptor, which stays with the real folder even while its name
        // belongs to the link; opening by path could write into the outside folder. The flags
        // serve both a deleted file and one shortened to a single card.
        const int fd = ::openat(folder, "c.vcf", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const QByteArray content = one + two;
        const bool written = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
        return ::close(fd) == 0 && written;
    };
    QVERIFY(restore());
    const QByteArray a = QFile::encodeName(swapped);
    const QByteArray b = QFile::encodeName(link);
    // The exchange is atomic: both names exist at every moment, so an operation meets either the
    // folder or the link, never a gap.
    const auto exchange = [&] { return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0; };
    // Not every file system supports the exchange, so it is tried once before the thread starts.
    if (!exchange()) {
        ::close(folder);
        QSKIP("The file system can't exchange two names.");
    }
    // Undoes the trial swap, so the real folder is back under its own name.
    QVERIFY(exchange());

    // Both variables are shared between the threads, hence atomic.
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        while (!stop.load()) {
            if (exchange())
                ++swaps;
        }
    });
    // The operations race the swaps for real: they start once the thread runs, and go
    // on until both have had their turns, a few thousand of them.
    while (swaps.load() == 0)
        std::this_thread::yield();
    // The text stays fixed while its meaning changes: at one moment it names the card inside, at
    // the next the one in the outside folder.
    const QString uri = QLatin1String("vcard:/") + swapped + QLatin1String("/c.vcf");
    int done = 0;
    // Runs at least 2000 attempts and at most 5000. With 450 swaps and some successes by then, it
    // stops at 2000; with only 120 swaps, it goes on until there are 300 or the limit is reached.
    for (int attempt = 0; attempt < 5000 && (attempt < 2000 || swaps.load() < 300 || done == 0); ++attempt) {
        bool changed = false;
        if (operation == QLatin1String("delete"))
            changed = m_source->deleteContact(uri);
        else if (operation == QLatin1String("delete card"))
            changed = m_source->deleteContact(uri + QLatin1String("#Two"));
        else
            changed = m_source->addContact({{QStringLiteral("vcard"), one}});
        // Refusals are fine, since the link may be in place at that moment; only successes count.
        done += changed ? 1 : 0;
        // A successful deletion used up the card, so it is put back for the next attempt. Adding
        // doesn't need c.vcf.
        if (changed && !adding)
            QVERIFY(restore());
    }
    // The thread uses local variables by reference and must have ended before they go; joining it
    // also keeps the names still for the final snapshot.
    stop = true;
    swapper.join();
    ::close(folder);

    // Whatever the source did, it did inside: the outside folder is as it was.
    QCOMPARE(snapshot(outside), outsideBefore);
    // A source that refused everything would leave the outside folder intact too, and the
    // comparison above would prove nothing.
    QVERIFY2(done > 0, "no operation got through at all");
}

QTEST_GUILESS_MAIN(VCardDeleteFaultsTest)
#include "tst_vcarddeletefaults.moc"
