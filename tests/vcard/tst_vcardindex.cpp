// SPDX-License-Identifier: LGPL-2.1-or-later
// The vCard folder's index: a start trusts a record only for the very state of its file,
// reads every other file, and takes an unusable index (missing, foreign, damaged, of
// another version, not writable) for none at all, losing nothing.

#include "datahome.h"
#include "amicorvcard.h"
#include "cardfiles.h"
#include "vcardindex.h"

#include <abstractcontact.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "testfiles.h"

using Amicor::AbstractContact;

namespace
{
// Names by URI, as the contacts answer them.
QMap<QString, QString> namesOf(AmicorVCard &monitor)
{
    QMap<QString, QString> names;
    const QMap<QString, AbstractContact::Ptr> contacts = monitor.contacts();
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it)
        names.insert(it.key(), it.value()->propertyValue(AbstractContact::NameProperty).toString());
    return names;
}

// Sets the modification time of \a path back to \a nanoseconds since the epoch.
bool setModified(const QString &path, qint64 nanoseconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}
} // namespace

class VCardIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void roundTrip();
    void unusableIndexIsRebuilt_data();
    void unusableIndexIsRebuilt();
    void trustsOnlyTheRecordedState_data();
    void trustsOnlyTheRecordedState();
    void changesWhileDown();
    void summaryThenFullCard();
    void followsLiveChanges();
    void failingWriteLosesNothing_data();
    void failingWriteLosesNothing();
    void twoProcessesAtOnce();

private:
    QString path(const QString &relative) const { return m_folder + QLatin1Char('/') + relative; }
    QString uri(const QString &relative) const { return AmicorVCard::contactUri(path(relative)); }
    //! The index as the last monitor left it, every record taken as if long after its file's last change.
    bool settleIndex() const;

    DataHome m_data;
    QString m_folder;
};

void VCardIndexTest::initTestCase()
{
    QVERIFY(m_data.isValid());
    m_folder = m_data.vcardFolder();
    QCOMPARE(AmicorVCard::vcardsLocation(), m_folder);
    QCOMPARE(VCardIndex::location(), m_data.filePath(QStringLiteral("amicor/vcardindex")));
}

void VCardIndexTest::cleanup()
{
    QVERIFY(clearFolder(m_data.path()));
}

bool VCardIndexTest::settleIndex() const
{
    std::optional<VCardIndex::Files> files = VCardIndex::read(VCardIndex::location(), m_folder);
    if (!files)
        return false;
    for (VCardIndex::File &file : *files)
        file.stamp.racy = false;
    return VCardIndex::write(VCardIndex::location(), m_folder, *files);
}

void VCardIndexTest::roundTrip()
{
    VCardIndex::Files files;
    VCardIndex::File &file = files[path("x.vcf")];
    file.stamp = {1, 2, 3, 4, 5, false};
    VCardSummary summary{QStringLiteral("Zoë Müller"), QStringLiteral("z@example.org"),
                         {QStringLiteral("z@example.org"), QStringLiteral("zm@example.net")},
                         {QStringLiteral("+49 30 1234567;ext=12")}, true};
    file.cards = {{QString(), 42, summary}, {QStringLiteral("uid-2"), 43, VCardSummary()}};
    QVERIFY(VCardIndex::write(VCardIndex::location(), m_folder, files));

    const std::optional<VCardIndex::Files> read = VCardIndex::read(VCardIndex::location(), m_folder);
    QVERIFY(read);
    QCOMPARE(read->keys(), files.keys());
    const VCardIndex::File &back = read->value(path("x.vcf"));
    QVERIFY(back.stamp == file.stamp);
    QCOMPARE(back.stamp.racy, false);
    QCOMPARE(back.cards.size(), 2);
    QCOMPARE(back.cards.at(0).textHash, size_t(42));
    QCOMPARE(back.cards.at(0).summary.name, summary.name);
    QCOMPARE(back.cards.at(0).summary.email, summary.email);
    QCOMPARE(back.cards.at(0).summary.emails, summary.emails);
    QCOMPARE(back.cards.at(0).summary.numbers, summary.numbers);
    QCOMPARE(back.cards.at(0).summary.hasPhoto, true);
    QCOMPARE(back.cards.at(1).key, QStringLiteral("uid-2"));

    // Only for the folder it was written for.
    QVERIFY(!VCardIndex::read(VCardIndex::location(), m_folder + QLatin1String("-other")));

    // A start finds each record by its path, among many that share buckets, and no other.
    VCardIndex::Files many;
    for (int i = 0; i < 700; ++i)
        many[path(QStringLiteral("f%1/c%2.vcf").arg(i % 7).arg(i))].stamp = {1, quint64(i), 3, 4, 5, false};
    QVERIFY(VCardIndex::write(VCardIndex::location(), m_folder, many));
    const std::optional<VCardIndex> index = VCardIndex::open(VCardIndex::location(), m_folder);
    QVERIFY(index);
    QCOMPARE(index->size(), many.size());
    for (auto it = many.cbegin(); it != many.cend(); ++it) {
        QByteArrayView stored;
        const std::optional<VCardIndex::File> found = index->find(it.key(), &stored);
        QVERIFY2(found && found->stamp == it->stamp, qPrintable(it.key()));
        QVERIFY(stored.size() > 0);
    }
    QVERIFY(!index->find(path("f0/none.vcf")));
    QVERIFY(!index->find(QString(m_folder + QLatin1String("-other/f0/c0.vcf"))));
}

void VCardIndexTest::unusableIndexIsRebuilt_data()
{
    // How the index file is spoilt after a valid one was written: a size to cut it to, a
    // byte offset to flip (from the end, when negative), or content to put in its place.
    QTest::addColumn<qsizetype>("cutTo");
    QTest::addColumn<qsizetype>("flipAt");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("remove");

    QTest::newRow("missing") << qsizetype(-1) << qsizetype(0) << QByteArray() << true;
    QTest::newRow("empty") << qsizetype(0) << qsizetype(0) << QByteArray() << false;
    QTest::newRow("cut short in its header") << qsizetype(6) << qsizetype(0) << QByteArray() << false;
    QTest::newRow("cut short in a record") << qsizetype(200) << qsizetype(0) << QByteArray() << false;
    QTest::newRow("a byte of a record damaged") << qsizetype(-1) << qsizetype(120) << QByteArray() << false;
    QTest::newRow("its check damaged") << qsizetype(-1) << qsizetype(-2) << QByteArray() << false;
    QTest::newRow("of another version") << qsizetype(-1) << qsizetype(7) << QByteArray() << false;
    QTest::newRow("a foreign file") << qsizetype(-1) << qsizetype(0) << QByteArray("SQLite format 3\0 and more", 25)
                                    << false;
}

void VCardIndexTest::unusableIndexIsRebuilt()
{
    QFETCH(qsizetype, cutTo);
    QFETCH(qsizetype, flipAt);
    QFETCH(QByteArray, content);
    QFETCH(bool, remove);

    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card(QStringLiteral("Alice"))));
    QVERIFY(CardFiles::write(path("sub/b.vcf"), CardFiles::card(QStringLiteral("Bob"))));
    {
        AmicorVCard first;
    }
    QVERIFY(settleIndex());
    // The cards change meanwhile; a record taken from a spoilt index would show the old name.
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card(QStringLiteral("Alma"))));

    const QString index = VCardIndex::location();
    QByteArray bytes = readFile(index);
    QVERIFY(bytes.size() > 200);
    if (cutTo >= 0)
        bytes.truncate(cutTo);
    if (flipAt != 0)
        bytes[flipAt > 0 ? flipAt : bytes.size() + flipAt] ^= 0x5a;
    if (!content.isNull())
        bytes = content;
    if (remove)
        QVERIFY(QFile::remove(index));
    else
        QVERIFY(writeFile(index, bytes));
    QVERIFY(!VCardIndex::read(index, m_folder));

    AmicorVCard monitor;
    const QMap<QString, QString> expected{{uri("a.vcf"), QStringLiteral("Alma")}, {uri("sub/b.vcf"), QStringLiteral("Bob")}};
    QCOMPARE(namesOf(monitor), expected);
    // Written anew in the background, while the contacts are in use.
    QTRY_COMPARE_WITH_TIMEOUT(VCardIndex::read(index, m_folder).value_or(VCardIndex::Files()).size(), 2, 20000);
}

void VCardIndexTest::trustsOnlyTheRecordedState_data()
{
    // A record that says something else than the file shows whether the start took it.
    QTest::addColumn<bool>("racy");
    QTest::addColumn<qint64>("sizeOffset");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the recorded state, settled: trusted") << false << qint64(0) << QStringLiteral("From the index");
    QTest::newRow("the recorded state, racy: read again") << true << qint64(0) << QStringLiteral("Alice");
    QTest::newRow("another state: read again") << false << qint64(1) << QStringLiteral("Alice");
}

void VCardIndexTest::trustsOnlyTheRecordedState()
{
    QFETCH(bool, racy);
    QFETCH(qint64, sizeOffset);
    QFETCH(QString, expected);

    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card(QStringLiteral("Alice"))));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(path("a.vcf")).constData(), &status), 0);
    VCardIndex::Files files;
    VCardIndex::File &file = files[path("a.vcf")];
    file.stamp = VCardFileStamp::of(status);
    file.stamp.racy = racy;
    file.stamp.size += sizeOffset;
    VCardSummary summary;
    summary.name = QStringLiteral("From the index");
    file.cards = {{QString(), 0, summary}};
    QVERIFY(VCardIndex::write(VCardIndex::location(), m_folder, files));

    AmicorVCard monitor;
    QCOMPARE(namesOf(monitor), (QMap<QString, QString>{{uri("a.vcf"), expected}}));
}

void VCardIndexTest::changesWhileDown()
{
    // Every card's text is as long as every other's: a change keeps the file's size.
    for (const char *name : {"same", "renamed", "replaced", "removed", "kept"})
        QVERIFY(CardFiles::write(path(QLatin1String(name) + QLatin1String(".vcf")), CardFiles::card(QStringLiteral("Old"))));
    {
        AmicorVCard first;
        QCOMPARE(first.contacts().size(), 5);
    }
    QVERIFY(settleIndex());
    const VCardIndex::Files recorded = *VCardIndex::read(VCardIndex::location(), m_folder);

    // Edited in place to the same size, its modification time set back to the one recorded.
    QVERIFY(writeFile(path("same.vcf"), CardFiles::card(QStringLiteral("New"))));
    QVERIFY(setModified(path("same.vcf"), recorded.value(path("same.vcf")).stamp.modifiedNs));
    QVERIFY(QFile::rename(path("renamed.vcf"), path("moved.vcf")));
    // Replaced by a rename, as editors save: same size and time, another inode.
    QVERIFY(writeFile(path(".replaced.tmp"), CardFiles::card(QStringLiteral("Rep"))));
    QVERIFY(setModified(path(".replaced.tmp"), recorded.value(path("replaced.vcf")).stamp.modifiedNs));
    QVERIFY(::rename(QFile::encodeName(path(".replaced.tmp")).constData(),
                     QFile::encodeName(path("replaced.vcf")).constData())
            == 0);
    QVERIFY(QFile::remove(path("removed.vcf")));
    QVERIFY(CardFiles::write(path("added.vcf"), CardFiles::card(QStringLiteral("Add"))));

    AmicorVCard monitor;
    const QMap<QString, QString> expected{
        {uri("same.vcf"), QStringLiteral("New")},     {uri("moved.vcf"), QStringLiteral("Old")},
        {uri("replaced.vcf"), QStringLiteral("Rep")}, {uri("kept.vcf"), QStringLiteral("Old")},
        {uri("added.vcf"), QStringLiteral("Add")},
    };
    QCOMPARE(namesOf(monitor), expected);
    const auto indexedPaths = [this] {
        QStringList paths = VCardIndex::read(VCardIndex::location(), m_folder).value_or(VCardIndex::Files()).keys();
        paths.sort();
        return paths;
    };
    QTRY_COMPARE_WITH_TIMEOUT(indexedPaths(), (QStringList{path("added.vcf"), path("kept.vcf"), path("moved.vcf"),
                                                           path("replaced.vcf"), path("same.vcf")}),
                              20000);
}

void VCardIndexTest::summaryThenFullCard()
{
    // A start from the index answers the list's keys from the summary; a key beyond them
    // reads the card, exports' further cards by their key.
    const QByteArray second = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-2\r\nFN:Bea\r\nNOTE:second\r\n"
                              "TEL;TYPE=CELL:+49 30 111\r\nEND:VCARD\r\n";
    QVERIFY(CardFiles::write(path("export.vcf"), CardFiles::card(QStringLiteral("Ann")) + second));
    {
        AmicorVCard first;
    }
    QVERIFY(settleIndex());

    AmicorVCard monitor;
    const AbstractContact::Ptr bea = monitor.contacts().value(AmicorVCard::contactUri(path("export.vcf"), QStringLiteral("u-2")));
    QVERIFY(bea);
    QCOMPARE(bea->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Bea"));
    QCOMPARE(bea->propertyValue(AbstractContact::PhoneNumberProperty).toString(), QStringLiteral("+49 30 111"));
    QVERIFY(!bea->propertyValue(AbstractContact::EmailProperty).isValid());
    QVERIFY(!bea->propertyValue(AbstractContact::PictureProperty).isValid());
    QVERIFY(bea->propertyValue(AbstractContact::VCardProperty).toByteArray().contains("NOTE:second"));
    QCOMPARE(bea->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Bea"));
}

void VCardIndexTest::followsLiveChanges()
{
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card(QStringLiteral("Alice"))));
    AmicorVCard monitor;
    QVERIFY(CardFiles::write(path("b.vcf"), CardFiles::card(QStringLiteral("Bob"))));
    QVERIFY(QFile::remove(path("a.vcf")));
    // Written a moment after the changes, without anyone asking.
    QTRY_VERIFY_WITH_TIMEOUT(VCardIndex::read(VCardIndex::location(), m_folder).value_or(VCardIndex::Files()).keys()
                                 == QStringList{path("b.vcf")},
                             20000);
    QCOMPARE(namesOf(monitor), (QMap<QString, QString>{{uri("b.vcf"), QStringLiteral("Bob")}}));
}

void VCardIndexTest::failingWriteLosesNothing_data()
{
    // Running as root makes permissions no obstacle: the index's place is taken instead.
    QTest::addColumn<bool>("folderIsFile");
    QTest::newRow("the index's name taken by a folder") << false;
    QTest::newRow("the data folder's place taken by a file") << true;
}

void VCardIndexTest::failingWriteLosesNothing()
{
    QFETCH(bool, folderIsFile);
    QVERIFY(CardFiles::write(path("a.vcf"), CardFiles::card(QStringLiteral("Alice"))));
    if (folderIsFile)
        QVERIFY(writeFile(m_data.filePath(QStringLiteral("amicor")), "not a folder"));
    else
        QVERIFY(QDir().mkpath(VCardIndex::location()));

    for (int start = 0; start < 2; ++start) {
        AmicorVCard monitor;
        QCOMPARE(namesOf(monitor), (QMap<QString, QString>{{uri("a.vcf"), QStringLiteral("Alice")}}));
        QVERIFY(!VCardIndex::read(VCardIndex::location(), m_folder));
    }
}

void VCardIndexTest::twoProcessesAtOnce()
{
    const QString tool = qEnvironmentVariable("AMICOR_PEOPLE");
    QVERIFY(QFileInfo(tool).isExecutable());
    constexpr int cards = 300;
    for (int i = 0; i < cards; ++i)
        QVERIFY(CardFiles::write(path(QStringLiteral("f%1/c%2.vcf").arg(i % 7).arg(i)),
                                 CardFiles::card(QStringLiteral("Person %1").arg(i, 3, 10, QLatin1Char('0')))));

    // The first pair finds no index, the second the one the first left; both write theirs.
    for (int round = 0; round < 2; ++round) {
        QProcess processes[2];
        for (QProcess &process : processes)
            process.start(tool, {QStringLiteral("--data-dir"), m_data.path(), QStringLiteral("list")});
        for (QProcess &process : processes) {
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(process.readAllStandardOutput().count("Person "), cards);
        }
        const std::optional<VCardIndex::Files> index = VCardIndex::read(VCardIndex::location(), m_folder);
        QVERIFY(index);
        QCOMPARE(index->size(), cards);
    }
}

QTEST_GUILESS_MAIN(VCardIndexTest)
#include "tst_vcardindex.moc"
