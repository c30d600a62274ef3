// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxdirwatch.h"
#include "vxdirwatch_p.h"

#include "testfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cstdio>

namespace {

// Checks VxDirWatch on real temporary folders: a test makes a watcher and a Recorder, adds paths,
// changes the disk and compares the recorded reports with the expected ones. On Linux the tests
// run once with inotify and once with it switched off, where QFileSystemWatcher does the work;
// other systems have just the second run. init() sets the hook for this before a test makes its
// watcher, and cleanup() takes it back. Reports arrive through the event loop, so tests wait with
// a limit of Timeout milliseconds, or call sync() to know that earlier changes have been reported.
// Warnings of the watcher are collected by a message handler and counted.
constexpr int Timeout = 20000;

// Counts the watcher's warnings and keeps them out of the log; the rest goes to Qt Test.
QtMessageHandler s_previousHandler = nullptr;
// Filled by the message handler and emptied in init(), so a count covers one data row of one test.
QStringList s_watcherWarnings;

// Takes out only warnings of the watcher's category. Its debug messages, and warnings of other
// categories, still reach the handler that was installed before.
void countWatcherWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // qstrcmp() accepts a null pointer, so a message without a category is passed on like any
    // other.
    if (type == QtWarningMsg && qstrcmp(context.category, "vx.dirwatch") == 0) {
        s_watcherWarnings.append(message);
        return;
    }
    // Without this call Qt Test would no longer see messages from the rest of the process.
    s_previousHandler(type, context, message);
}

// Looks for the text anywhere in a warning, with case, so a test can give a fixed part and leave
// out paths or numbers.
qsizetype warningsAbout(const char *text)
{
    return std::count_if(s_watcherWarnings.cbegin(), s_watcherWarnings.cend(),
                         [text](const QString &warning) { return warning.contains(QLatin1String(text)); });
}

// A file with a small card in it.
bool writeFile(const QString &path)
{
    return writeFile(path, QByteArrayLiteral("BEGIN:VCARD\nEND:VCARD\n"));
}

// Every report of a watcher, as "kind path".
class Recorder : public QObject
{
public:
    // The connections have the recorder as their context, so they end with whichever of the two
    // dies first. Make the recorder before the first addDir() or addFile(), or early reports are
    // missed.
    explicit Recorder(VxDirWatch *watcher)
    {
        connect(watcher, &VxDirWatch::created, this, [this](const QString &path) { record("created", path); });
        connect(watcher, &VxDirWatch::dirty, this, [this](const QString &path) { record("dirty", path); });
        connect(watcher, &VxDirWatch::deleted, this, [this](const QString &path) { record("deleted", path); });
    }

    // Compares whole strings: the path must be spelt exactly as the watcher reports it, for
    // example without a trailing slash.
    bool has(const char *kind, const QString &path) const { return events.contains(event(kind, path)); }
    qsizetype count(const char *kind, const QString &path) const { return events.count(event(kind, path)); }

    // Gives for example "created /tmp/x/a.vcf". The kind stands first, so sorted lists group by
    // kind: created, deleted, dirty.
    static QString event(const char *kind, const QString &path) { return QLatin1String(kind) + u' ' + path; }

    // Kept in order of arrival. Tests clear it between steps and sort a copy where order does not
    // matter.
    QStringList events;

private:
    void record(const char *kind, const QString &path) { events.append(event(kind, path)); }
};

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data supplies the
// rows for the slot of the same name, and initTestCase_data() supplies global rows, with which
// each test is repeated. init() and cleanup() enclose each of these runs.
class VxDirWatchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void entriesOfWatchedFolder_data();
    void entriesOfWatchedFolder();
    void mergesReportsOfABurst_data();
    void mergesReportsOfABurst();
    void singleFile();
    void samePathTwice();
    void fileDeletedAndRecreated();
    void watchedFolderGone_data();
    void watchedFolderGone();
    void removeDirAndContains();
    void symbolicLinkToWatchedFolder();
    void badPaths_data();
    void badPaths();
    void manyFiles_data();
    void manyFiles();
    void watchLimit();
    void noInotifyInstance();
    void watcherDeletedByReceiver();

private:
    // Creates a file that the watcher reports, and waits for it: every change made
    // before has been reported by then.
    bool sync(VxDirWatch &watcher, Recorder &recorder, const QString &dirPath);
    bool usesInotify() const;

    // Grows through the whole run and is not reset. sync() leaves its files on disk, so a second
    // call in the same folder needs a new name: writing to an existing file would not be a
    // creation.
    int m_syncCount = 0;
};

// These rows are global: a test with 3 rows of its own runs 6 times on Linux, and 3 times where
// only the second row is compiled in.
void VxDirWatchTest::initTestCase_data()
{
    QTest::addColumn<bool>("inotify");
#ifdef Q_OS_LINUX
    QTest::newRow("inotify") << true;
#endif
    QTest::newRow("QFileSystemWatcher") << false;
}

void VxDirWatchTest::initTestCase()
{
    // The returned handler must be kept, both for passing messages on and for putting it back in
    // cleanupTestCase().
    s_previousHandler = qInstallMessageHandler(countWatcherWarnings);
}

// Runs before each row, so the backend is chosen before the test body creates its watcher.
void VxDirWatchTest::init()
{
    QFETCH_GLOBAL(bool, inotify);
    vxDirWatchSetInotifyUnavailableForTesting(!inotify);
    s_watcherWarnings.clear();
}

// Runs also after a test that failed halfway, so the limit of 2 set by watchLimit() does not carry
// over into the next test.
void VxDirWatchTest::cleanup()
{
    vxDirWatchSetInotifyUnavailableForTesting(false);
    vxDirWatchSetWatchLimitForTesting(-1);
}

void VxDirWatchTest::cleanupTestCase()
{
    qInstallMessageHandler(s_previousHandler);
}

// Reads the global row, so it can be called only while a test or its init() is running.
bool VxDirWatchTest::usesInotify() const
{
    QFETCH_GLOBAL(bool, inotify);
    return inotify;
}

// Relies on reports coming in the order of the changes: once the new file is reported, whatever
// was changed before it has been reported too. This is how a test can show that a report did not
// come, without waiting for a fixed time. Returns false if the file cannot be watched or written,
// or if its report does not come within Timeout.
bool VxDirWatchTest::sync(VxDirWatch &watcher, Recorder &recorder, const QString &dirPath)
{
    const QString sentinel = dirPath + QStringLiteral("/.sync-") + QString::number(++m_syncCount);
    // The file is watched by itself because the folder's watch may not report files, as with
    // IncludeSubfolders alone or after removeDir(). Watching has to come before writing, or there
    // would be no creation to report.
    if (!watcher.addFile(sentinel) || !writeFile(sentinel))
        return false;
    const QString expected = Recorder::event("created", sentinel);
    // Runs the event loop, in which the reports are delivered, and returns as soon as the
    // condition holds.
    if (!QTest::qWaitFor([&] { return recorder.events.contains(expected); }, Timeout))
        return false;
    // Takes the helper file's report out again, so that callers compare only what their own
    // changes caused.
    recorder.events.removeAll(expected);
    // Ends the watch but leaves the file on disk. A later deletion of the file is then not
    // reported on account of this call.
    watcher.removeFile(sentinel);
    return true;
}

// The change that one row makes in a folder which already holds old.vcf and oldsub.
enum class Action {
    CreateFile,
    DeleteFile,
    RenameFile,
    ChangePermissions,
    CreateFolder,
    DeleteFolder,
    CreateFileAndFolder,
};

// Combines the watch modes with single changes. The same rows hold for both backends, so they
// describe what a receiver can count on whichever one is in use.
void VxDirWatchTest::entriesOfWatchedFolder_data()
{
    QTest::addColumn<VxDirWatch::WatchModes>("mode");
    QTest::addColumn<Action>("action");
    // List the entries in sorted order: the test sorts what it recorded but not this list.
    // "created a.vcf" has to come before "deleted old.vcf".
    QTest::addColumn<QStringList>("expected"); // "kind name", "." for the folder

    const VxDirWatch::WatchModes both = VxDirWatch::IncludeFiles | VxDirWatch::IncludeSubfolders;
    // Creating and writing a file makes one report: the write is not added as "dirty".
    QTest::newRow("file created and written") << both << Action::CreateFile << QStringList{"created a.vcf"};
    QTest::newRow("file deleted") << both << Action::DeleteFile << QStringList{"deleted old.vcf"};
    // A rename inside the folder has no kind of its own. It appears as one new and one deleted
    // entry.
    QTest::newRow("file renamed") << both << Action::RenameFile << QStringList{"created a.vcf", "deleted old.vcf"};
    // The content stays the same here, so "dirty" covers a change of attributes as well.
    QTest::newRow("file permissions changed") << both << Action::ChangePermissions << QStringList{"dirty old.vcf"};
    QTest::newRow("subfolder created") << both << Action::CreateFolder << QStringList{"created sub"};
    QTest::newRow("subfolder deleted") << both << Action::DeleteFolder << QStringList{"deleted oldsub"};
    QTest::newRow("file and subfolder") << both << Action::CreateFileAndFolder
                                        << QStringList{"created a.vcf", "created sub"};
    QTest::newRow("files only: subfolder ignored")
        << VxDirWatch::WatchModes(VxDirWatch::IncludeFiles) << Action::CreateFileAndFolder
        << QStringList{"created a.vcf"};
    QTest::newRow("subfolders only: file ignored")
        << VxDirWatch::WatchModes(VxDirWatch::IncludeSubfolders) << Action::CreateFileAndFolder
        << QStringList{"created sub"};
    // In this mode entries are not named. A change to the list of entries makes the folder itself
    // dirty.
    QTest::newRow("folder only: entry created")
        << VxDirWatch::WatchModes(VxDirWatch::FolderOnly) << Action::CreateFile << QStringList{"dirty ."};
    QTest::newRow("folder only: entry deleted")
        << VxDirWatch::WatchModes(VxDirWatch::FolderOnly) << Action::DeleteFolder << QStringList{"dirty ."};
    // Changing an entry's permissions leaves the folder's list of entries as it was, so nothing is
    // expected.
    QTest::newRow("folder only: permissions of an entry")
        << VxDirWatch::WatchModes(VxDirWatch::FolderOnly) << Action::ChangePermissions << QStringList{};
}

void VxDirWatchTest::entriesOfWatchedFolder()
{
    QFETCH(VxDirWatch::WatchModes, mode);
    QFETCH(Action, action);
    QFETCH(QStringList, expected);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    // Both entries exist before the watch begins. Reports of them would show that the watcher
    // takes existing entries for new ones.
    QVERIFY(writeFile(dir.filePath("old.vcf")));
    QVERIFY(dir.mkdir("oldsub"));

    VxDirWatch watcher;
    Recorder recorder(&watcher);
    QVERIFY(watcher.addDir(temp.path(), mode));

    switch (action) {
    case Action::CreateFile:
        QVERIFY(writeFile(dir.filePath("a.vcf")));
        break;
    case Action::DeleteFile:
        QVERIFY(QFile::remove(dir.filePath("old.vcf")));
        break;
    case Action::RenameFile:
        QVERIFY(QFile::rename(dir.filePath("old.vcf"), dir.filePath("a.vcf")));
        break;
    case Action::ChangePermissions:
        QVERIFY(QFile::setPermissions(dir.filePath("old.vcf"), QFile::ReadOwner));
        break;
    case Action::CreateFolder:
        QVERIFY(dir.mkdir("sub"));
        break;
    case Action::DeleteFolder:
        QVERIFY(dir.rmdir("oldsub"));
        break;
    case Action::CreateFileAndFolder:
        QVERIFY(writeFile(dir.filePath("a.vcf")));
        QVERIFY(dir.mkdir("sub"));
        break;
    }
    // For a row that expects nothing, this is what tells "no report" from "not reported yet".
    QVERIFY(sync(watcher, recorder, temp.path()));

    QStringList wanted;
    for (const QString &entry : std::as_const(expected)) {
        const QString kind = entry.section(u' ', 0, 0);
        // Takes everything after the first space, so a name with spaces in it would stay whole.
        const QString name = entry.section(u' ', 1);
        // The dot is replaced by the plain folder path, because dir.filePath(".") would end in
        // "/." and match no report.
        wanted.append(kind + u' ' + (name == u"." ? temp.path() : dir.filePath(name)));
    }
    QStringList events = recorder.events;
    // The order of reports is not checked here; mergesReportsOfABurst() does that.
    events.sort();
    QCOMPARE(events, wanted);
}

// Changes made one straight after the other. The event loop does not run between them, so the
// watcher can deal with their events together.
enum class Burst {
    WrittenTwice,
    WrittenWithoutAddFile,
    CreatedAndDeleted,
    WrittenAndDeleted,
    DeletedAndCreated,
    ReplacedByRename,
};

void VxDirWatchTest::mergesReportsOfABurst_data()
{
    QTest::addColumn<Burst>("burst");
    // Unlike in entriesOfWatchedFolder_data(), the order here is the order in which the reports
    // must arrive.
    QTest::addColumn<QStringList>("expected"); // in order

    QTest::newRow("written, without addFile") << Burst::WrittenWithoutAddFile << QStringList{"dirty old.vcf"};
    QTest::newRow("written twice") << Burst::WrittenTwice << QStringList{"dirty old.vcf"};
    // The creation is dropped but the deletion is kept, so a receiver must accept a deletion of a
    // path it has never heard of.
    QTest::newRow("created and deleted") << Burst::CreatedAndDeleted << QStringList{"deleted tmp"};
    // The later deletion takes the place of the write: no "dirty" is sent for a file that is gone.
    QTest::newRow("written and deleted") << Burst::WrittenAndDeleted << QStringList{"deleted old.vcf"};
    // The two do not cancel each other out, although the file exists before and after. The
    // receiver learns that it is a new file.
    QTest::newRow("deleted and created") << Burst::DeletedAndCreated
                                         << QStringList{"deleted old.vcf", "created old.vcf"};
    // tmp behaves as in "created and deleted". The target is reported as created, not dirty,
    // although a file of that name was there before.
    QTest::newRow("replaced by rename") << Burst::ReplacedByRename << QStringList{"deleted tmp", "created old.vcf"};
}

// QFileSystemWatcher only says that something changed, so only inotify has bursts to merge.
void VxDirWatchTest::mergesReportsOfABurst()
{
    QFETCH(Burst, burst);
    QFETCH(QStringList, expected);
    if (!usesInotify())
        QSKIP("needs the events of inotify");

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    const QString old = dir.filePath("old.vcf");
    const QString tmp = dir.filePath("tmp");
    QVERIFY(writeFile(old));

    VxDirWatch watcher;
    Recorder recorder(&watcher);
    QVERIFY(watcher.addDir(temp.path(), VxDirWatch::IncludeFiles | VxDirWatch::IncludeSubfolders));

    switch (burst) {
    case Burst::WrittenWithoutAddFile:
        QVERIFY(appendFile(old, "more"));
        break;
    case Burst::WrittenTwice:
        // The file is now covered twice, by its folder and by itself, and still only one report
        // may come for both writes.
        QVERIFY(watcher.addFile(old));
        QVERIFY(appendFile(old, "more"));
        QVERIFY(appendFile(old, "again"));
        break;
    case Burst::CreatedAndDeleted:
        QVERIFY(writeFile(tmp));
        QVERIFY(QFile::remove(tmp));
        break;
    case Burst::WrittenAndDeleted:
        QVERIFY(appendFile(old, "more"));
        QVERIFY(QFile::remove(old));
        break;
    case Burst::DeletedAndCreated:
        QVERIFY(QFile::remove(old));
        QVERIFY(writeFile(old));
        break;
    case Burst::ReplacedByRename:
        QVERIFY(writeFile(tmp));
        // std::rename() replaces an existing target on Linux, in one step. QFile::rename() would
        // refuse, because old.vcf exists.
        QCOMPARE(std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(old).constData()), 0);
        break;
    }
    QVERIFY(sync(watcher, recorder, temp.path()));

    QStringList wanted;
    for (const QString &entry : std::as_const(expected))
        wanted.append(entry.section(u' ', 0, 0) + u' ' + dir.filePath(entry.section(u' ', 1)));
    // Compared without sorting: for a replaced file, "deleted tmp" must come before "created
    // old.vcf".
    QCOMPARE(recorder.events, wanted);
}

void VxDirWatchTest::singleFile()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    const QString file = dir.filePath("card.vcf");
    const QString other = dir.filePath("other.vcf");
    QVERIFY(writeFile(file));
    QVERIFY(writeFile(other));

    VxDirWatch watcher;
    Recorder recorder(&watcher);
    QVERIFY(watcher.addFile(file));
    QVERIFY(watcher.contains(file));
    // Watching a file does not make its folder count as watched, even if the watcher needs the
    // folder to follow the file.
    QVERIFY(!watcher.contains(temp.path()));

    // Changes to other entries of its folder are not reported.
    QVERIFY(appendFile(other, "more"));
    // The other entries are changed before the watched file, so wrong reports about them would be
    // due by the time the right one arrives.
    QVERIFY(dir.mkdir("sub"));
    QVERIFY(appendFile(file, "more"));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList{Recorder::event("dirty", file)}, Timeout);
    QVERIFY(sync(watcher, recorder, temp.path()));
    // Checked a second time because the comparison above stops at the first match. A late second
    // "dirty", or a report about other.vcf, would show only now.
    QCOMPARE(recorder.events, QStringList{Recorder::event("dirty", file)});

    recorder.events.clear();
    QVERIFY(QFile::remove(file));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList{Recorder::event("deleted", file)}, Timeout);
    // A deleted file stays watched as long as its folder exists, so its return can be reported.
    QVERIFY(watcher.contains(file));
}

// Paths added repeatedly must not multiply the reports, whatever the order of addDir() and
// addFile().
void VxDirWatchTest::samePathTwice()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    const QString file = dir.filePath("card.vcf");
    QVERIFY(writeFile(file));

    VxDirWatch watcher;
    Recorder recorder(&watcher);
    const VxDirWatch::WatchModes mode = VxDirWatch::IncludeFiles | VxDirWatch::IncludeSubfolders;
    QVERIFY(watcher.addDir(temp.path(), mode));
    QVERIFY(watcher.addFile(file));
    QVERIFY(watcher.addDir(temp.path() + u'/', mode)); // the same folder, spelt differently
    QVERIFY(watcher.addFile(file));
    QVERIFY(watcher.addDir(temp.path(), mode));

    QVERIFY(appendFile(file, "more"));
    QVERIFY(writeFile(dir.filePath("new.vcf")));
    QVERIFY(dir.mkdir("sub"));
    // Keeps the write and the deletion below apart. Without the wait they could merge into a
    // single "deleted", as in the row "written and deleted", and the expected "dirty" would be
    // missing.
    QVERIFY(sync(watcher, recorder, temp.path()));
    QVERIFY(QFile::remove(file));
    QVERIFY(sync(watcher, recorder, temp.path()));

    QStringList expected{Recorder::event("created", dir.filePath("new.vcf")),
                         Recorder::event("created", dir.filePath("sub")), Recorder::event("dirty", file),
                         Recorder::event("deleted", file)};
    // Both lists are sorted before the comparison, as order is not the point here. A missing or
    // doubled report still fails, because the lists keep duplicates.
    expected.sort();
    QStringList events = recorder.events;
    events.sort();
    QCOMPARE(events, expected);
}

// Waits for each report before making the next change, so that nothing is merged. The exact list
// at the end shows that each step gives one report and that the watch outlives the deletion.
void VxDirWatchTest::fileDeletedAndRecreated()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString file = QDir(temp.path()).filePath("card.vcf");
    QVERIFY(writeFile(file));

    VxDirWatch watcher;
    Recorder recorder(&watcher);
    QVERIFY(watcher.addDir(temp.path(), VxDirWatch::IncludeFiles | VxDirWatch::IncludeSubfolders));
    QVERIFY(watcher.addFile(file));

    QVERIFY(QFile::remove(file));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("deleted", file), Timeout);
    QVERIFY(writeFile(file));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("created", file), Timeout);
    QVERIFY(appendFile(file, "more"));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("dirty", file), Timeout);
    QCOMPARE(recorder.events, QStringList({Recorder::event("deleted", file), Recorder::event("created", file),
                                           Recorder::event("dirty", file)}));
}

void VxDirWatchTest::watchedFolderGone_data()
{
    // Removing deletes each entry in the tree, while moving changes only the entry "sub" in its
    // parent. Both must look the same to the receiver.
    QTest::addColumn<bool>("moved");
    QTest::newRow("removed") << false;
    QTest::newRow("moved away") << true;
}

// The monitor's way: every folder watched with mode 3, every file read added with addFile().
void VxDirWatchTest::watchedFolderGone()
{
    QFETCH(bool, moved);

    QTemporaryDir temp;
    QTemporaryDir elsewhere;
    QVERIFY(temp.isValid() && elsewhere.isValid());
    const QDir dir(temp.path());
    QVERIFY(dir.mkpath("sub/deeper"));
    const QString sub = dir.filePath("sub");
    const QString deeper = dir.filePath("sub/deeper");
    const QStringList files{dir.filePath("sub/a.vcf"), dir.filePath("sub/deeper/b.vcf")};
    for (const QString &file : files)
        QVERIFY(writeFile(file));

    VxDirWatch watcher;
    Recorder recorder(&watcher);
    const VxDirWatch::WatchModes mode = VxDirWatch::IncludeFiles | VxDirWatch::IncludeSubfolders;
    for (const QString &path : {temp.path(), sub, deeper})
        QVERIFY(watcher.addDir(path, mode));
    for (const QString &file : files)
        QVERIFY(watcher.addFile(file));

    if (moved)
        QVERIFY(QDir().rename(sub, QDir(elsewhere.path()).filePath("sub")));
    else
        QVERIFY(QDir(sub).removeRecursively());

    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("deleted", sub), Timeout);
    // With a move, the deeper folder and the files get no deletion of their own from the system,
    // so the watcher has to report everything it knew below the folder.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("deleted", deeper), Timeout);
    for (const QString &file : files)
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("deleted", file), Timeout);
    QVERIFY(!watcher.contains(sub));
    QVERIFY(!watcher.contains(deeper));
    // Differs from singleFile(): here the folder has gone as well, and the watch on the file ends
    // with it.
    QVERIFY(!watcher.contains(files.first()));

    // The moved tree is no longer reported under the old paths; the rest goes on.
    if (moved)
        QVERIFY(writeFile(QDir(elsewhere.path()).filePath("sub/c.vcf")));
    // Clearing after c.vcf was written hides nothing. The event loop has not run since, so a wrong
    // report about it would still arrive before sync() returns.
    recorder.events.clear();
    QVERIFY(writeFile(dir.filePath("d.vcf")));
    QVERIFY(sync(watcher, recorder, temp.path()));
    QCOMPARE(recorder.events, QStringList{Recorder::event("created", dir.filePath("d.vcf"))});

    // And the watched folder itself.
    recorder.events.clear();
    const QString root = temp.path();
    QVERIFY(temp.remove());
    // Removing the folder deletes d.vcf and the files of sync() too, and these may be reported as
    // well. Only the folder's own report is looked for.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("deleted", root), Timeout);
    QVERIFY(!watcher.contains(root));
}

void VxDirWatchTest::removeDirAndContains()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    const QString file = dir.filePath("card.vcf");

    VxDirWatch watcher;
    Recorder recorder(&watcher);
    QVERIFY(!watcher.contains(temp.path()));
    QVERIFY(watcher.addDir(temp.path(), VxDirWatch::IncludeFiles));
    // The file does not exist yet. addFile() accepts that as long as the folder exists; badPaths()
    // covers the case of a missing folder.
    QVERIFY(watcher.addFile(file));
    QVERIFY(watcher.contains(temp.path()));
    QVERIFY(watcher.contains(file));
    // contains() answers for paths that were added, not for the entries of a watched folder.
    QVERIFY(!watcher.contains(dir.filePath("other.vcf")));

    // Files added on their own stay when their folder's watch ends.
    QVERIFY(watcher.removeDir(temp.path()));
    // Returns false the second time because nothing is left to remove. removeFile() behaves in the
    // same way below.
    QVERIFY(!watcher.removeDir(temp.path()));
    QVERIFY(!watcher.contains(temp.path()));
    QVERIFY(watcher.contains(file));
    QVERIFY(writeFile(dir.filePath("other.vcf")));
    QVERIFY(writeFile(file));
    QVERIFY(sync(watcher, recorder, temp.path()));
    // Of the two files written, only the one added on its own is reported, which shows that the
    // folder's watch has really ended.
    QCOMPARE(recorder.events, QStringList{Recorder::event("created", file)});

    QVERIFY(watcher.removeFile(file));
    QVERIFY(!watcher.removeFile(file));
    QVERIFY(!watcher.contains(file));
    recorder.events.clear();
    QVERIFY(QFile::remove(file));
    // No path of the test is watched any more, but sync() adds its own file and so still works.
    QVERIFY(sync(watcher, recorder, temp.path()));
    QCOMPARE(recorder.events, QStringList());
}

void VxDirWatchTest::symbolicLinkToWatchedFolder()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    const QString link = dir.filePath("loop");
    // The link lies in the folder it points to, so the folder can be reached as itself, as loop,
    // as loop/loop and so on.
    QVERIFY(QFile::link(temp.path(), link));

    // What a scan that follows links does: watch the folder under both paths.
    VxDirWatch watcher;
    Recorder recorder(&watcher);
    const VxDirWatch::WatchModes mode = VxDirWatch::IncludeFiles | VxDirWatch::IncludeSubfolders;
    QVERIFY(watcher.addDir(temp.path(), mode));
    // inotify gives the same watch descriptor for the same folder, whatever path is used. The
    // watcher therefore has to keep both paths for one descriptor.
    QVERIFY(watcher.addDir(link, mode));

    QVERIFY(writeFile(dir.filePath("a.vcf")));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("created", dir.filePath("a.vcf")), Timeout);
    // One new file, two reports: one under each path that was added.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("created", link + QStringLiteral("/a.vcf")), Timeout);

    // Removes the link, not the folder. Only the path through the link may stop; the watch on the
    // real path has to go on.
    QVERIFY(QFile::remove(link));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("deleted", link), Timeout);
    QVERIFY(!watcher.contains(link));
    recorder.events.clear();
    QVERIFY(writeFile(dir.filePath("b.vcf")));
    QVERIFY(sync(watcher, recorder, temp.path()));
    // Exactly one report now. A second one under the link's path would mean that the removed path
    // was still in use.
    QCOMPARE(recorder.events, QStringList{Recorder::event("created", dir.filePath("b.vcf"))});
}

// Paths that addDir() or addFile() must refuse. Paths with something missing are refused quietly,
// while a file in the place of a folder gives a warning.
void VxDirWatchTest::badPaths_data()
{
    QTest::addColumn<QString>("path"); // below the temporary folder
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<QString>("warning"); // a part of it, or empty for none

    QTest::newRow("missing folder") << "missing" << true << QString();
    QTest::newRow("file in a missing folder") << "missing/card.vcf" << false << QString();
    QTest::newRow("file as folder") << "card.vcf" << true << "not a folder";
    QTest::newRow("file below a file") << "card.vcf/x.vcf" << false << "not a folder";
    QTest::newRow("link loop as folder") << "loop" << true << "";
    QTest::newRow("empty folder path") << "" << true << "empty folder path";
}

void VxDirWatchTest::badPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, asFolder);
    QFETCH(QString, warning);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    QVERIFY(writeFile(dir.filePath("card.vcf")));
    // The link points to itself, so following it never arrives at a folder.
    QVERIFY(QFile::link(dir.filePath("loop"), dir.filePath("loop")));

    VxDirWatch watcher;
    Recorder recorder(&watcher);
    // An empty path has to stay empty: dir.filePath() would turn it into the temporary folder,
    // which is a good path.
    const QString fullPath = path.isEmpty() ? QString() : dir.filePath(path);
    const bool added = asFolder ? watcher.addDir(fullPath, VxDirWatch::IncludeFiles) : watcher.addFile(fullPath);
    QVERIFY(!added);
    // A refused path must leave no entry behind.
    QVERIFY(!watcher.contains(fullPath));
    // Rows with a text want exactly one matching warning, so a repeated one fails too. Rows
    // without a text do not look at the warnings.
    if (!warning.isEmpty())
        QCOMPARE(warningsAbout(warning.toLatin1().constData()), 1);

    // The watcher goes on working.
    QVERIFY(watcher.addDir(temp.path(), VxDirWatch::IncludeFiles));
    QVERIFY(writeFile(dir.filePath("new.vcf")));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("created", dir.filePath("new.vcf")), Timeout);
}

void VxDirWatchTest::manyFiles_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("mayOverflow");
    QTest::newRow("2000 files") << 2000 << false;
    // Twice as many events as the kernel queues by default.
    QTest::newRow("20000 files") << 20000 << true;
}

void VxDirWatchTest::manyFiles()
{
    QFETCH(int, count);
    QFETCH(bool, mayOverflow);
    if (mayOverflow && !usesInotify())
        QSKIP("QFileSystemWatcher does not say when it lost events");

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());

    VxDirWatch watcher;
    // A set takes no account of order or of repeated reports. Only which files were reported is
    // checked.
    QSet<QString> created;
    bool rescanAsked = false;
    connect(&watcher, &VxDirWatch::created, this, [&](const QString &path) { created.insert(path); });
    // In this mode a new entry does not make the folder dirty, so this report can be taken as the
    // request to read the folder again.
    connect(&watcher, &VxDirWatch::dirty, this, [&](const QString &path) {
        if (path == temp.path())
            rescanAsked = true;
    });
    QVERIFY(watcher.addDir(temp.path(), VxDirWatch::IncludeFiles | VxDirWatch::IncludeSubfolders));

    QStringList files;
    files.reserve(count);
    // The event loop does not run until all files are written, so events can pile up.
    for (int i = 0; i < count; ++i) {
        files.append(dir.filePath(QStringLiteral("card-%1.vcf").arg(i)));
        QVERIFY(writeFile(files.last()));
    }

    // Each file is reported, or, when the kernel dropped events, a rescan of the folder is asked for.
    QTRY_VERIFY_WITH_TIMEOUT(created.size() == count || rescanAsked, 60000);
    // With 2000 files each one must be reported and no rescan may be asked for. With 20000 either
    // outcome is right: after a rescan request the set may be incomplete and is not compared,
    // otherwise it must hold all 20000.
    if (!mayOverflow) {
        QVERIFY(!rescanAsked);
        QCOMPARE(created, QSet<QString>(files.cbegin(), files.cend()));
    } else if (!rescanAsked) {
        QCOMPARE(created.size(), count);
    }
}

// With a limit of 2, folder0 and folder1 get the watches, while folder2 and folder3 are polled.
// Both kinds have to give the same reports.
void VxDirWatchTest::watchLimit()
{
    if (!usesInotify())
        QSKIP("the limit is inotify's");

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    QStringList folders;
    for (int i = 0; i < 4; ++i) {
        folders.append(dir.filePath(QStringLiteral("folder%1").arg(i)));
        QVERIFY(dir.mkdir(folders.last()));
    }

    vxDirWatchSetWatchLimitForTesting(2);
    // In milliseconds: 50 appears as "0.05 s" in the warning below. Both hooks are set before the
    // watchers are made.
    vxDirWatchSetPollIntervalForTesting(50);
    VxDirWatch watcher;
    Recorder recorder(&watcher);
    QVERIFY(watcher.addDir(folders.at(0), VxDirWatch::IncludeFiles));
    QVERIFY(watcher.addDir(folders.at(1), VxDirWatch::IncludeFiles));
    // Past the limit, folders are still followed: by listing them again and again.
    QVERIFY(watcher.addDir(folders.at(2), VxDirWatch::IncludeFiles));
    // The file does not exist yet, and its folder is past the limit, so folder3 is the second
    // folder to be listed.
    QVERIFY(watcher.addFile(folders.at(3) + QStringLiteral("/a.vcf")));
    VxDirWatch second;
    QVERIFY(second.addDir(folders.at(3)));
    // Once per process, counting the folders the watcher took on before the event loop ran.
    QTRY_COMPARE(warningsAbout("inotify watch limit reached (fs.inotify.max_user_watches): 2 folders are listed every 0.05 s instead"), 1);

    // Files are watched through their folder's watch.
    for (int i = 0; i < 100; ++i)
        QVERIFY(watcher.addFile(folders.at(0) + QStringLiteral("/card-%1.vcf").arg(i)));

    // What is watched goes on, and so does what is polled: creations, writes, deletions.
    const QString file = folders.at(1) + QStringLiteral("/a.vcf");
    QVERIFY(writeFile(file));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("created", file), Timeout);
    const QString polled = folders.at(2) + QStringLiteral("/b.vcf");
    QVERIFY(writeFile(polled));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("created", polled), Timeout);
    const QString polledFile = folders.at(3) + QStringLiteral("/a.vcf");
    QVERIFY(writeFile(polledFile));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("created", polledFile), Timeout);
    QVERIFY(QFile::remove(polled));
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("deleted", polled), Timeout);
    // Polling also has to notice that the listed folder itself has disappeared.
    QVERIFY(QDir(folders.at(2)).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("deleted", folders.at(2)), Timeout);

    // A watch given back makes room.
    QVERIFY(watcher.removeDir(folders.at(1)));
    // folder2 was deleted above and has to exist again before it can be added.
    QVERIFY(QDir().mkpath(folders.at(2)));
    QVERIFY(watcher.addDir(folders.at(2), VxDirWatch::IncludeFiles));
    // Searches without the number of folders, so a second warning with another number would be
    // counted as well.
    QCOMPARE(warningsAbout("inotify watch limit reached"), 1);
    // cleanup() resets the limit but not the interval, so the test sets the interval itself.
    vxDirWatchSetPollIntervalForTesting(5000);
}

void VxDirWatchTest::noInotifyInstance()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());

    // Overrides what init() chose, so the test runs without inotify in both global rows.
    vxDirWatchSetInotifyUnavailableForTesting(true);
    VxDirWatch first;
    VxDirWatch second;
    Recorder firstRecorder(&first);
    Recorder secondRecorder(&second);
    QVERIFY(first.addDir(temp.path(), VxDirWatch::IncludeFiles));
    QVERIFY(second.addDir(temp.path(), VxDirWatch::IncludeFiles));
#ifdef Q_OS_LINUX
    // Two watchers go without inotify, but the warning comes once for both.
    QCOMPARE(warningsAbout("could not create an inotify instance"), 1);
#endif

    const QString file = dir.filePath("a.vcf");
    QVERIFY(writeFile(file));
    QTRY_VERIFY_WITH_TIMEOUT(firstRecorder.has("created", file), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(secondRecorder.has("created", file), Timeout);
}

// A receiver may delete the watcher from inside a slot. After sending a signal the watcher must
// therefore check that it still exists before it goes on.
void VxDirWatchTest::watcherDeletedByReceiver()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());

    // Becomes null when the watcher is deleted, which is what the wait below looks at.
    QPointer<VxDirWatch> watcher = new VxDirWatch;
    int reports = 0;
    connect(watcher, &VxDirWatch::created, this, [&] {
        ++reports;
        delete watcher;
    });
    QVERIFY(watcher->addDir(temp.path(), VxDirWatch::IncludeFiles));
    // Ten files are written before the event loop runs, so more reports can be pending when the
    // first one deletes the watcher.
    for (int i = 0; i < 10; ++i)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("card-%1.vcf").arg(i))));
    QTRY_VERIFY_WITH_TIMEOUT(!watcher, Timeout);
    // Gives reports that might still be queued time to arrive and be counted; 1 is the only right
    // number.
    QTest::qWait(50);
    QCOMPARE(reports, 1);
}

// Creates a QCoreApplication, which supplies the event loop without needing a display.
QTEST_GUILESS_MAIN(VxDirWatchTest)
#include "tst_vxdirwatch.moc"
