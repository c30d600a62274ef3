// SPDX-License-Identifier: LGPL-2.1-or-later
// amicor-people's batch writes killed at any moment: `merge --duplicates` and
// `unmerge --all` store every group or none, whenever the process dies.

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>

#include <algorithm>

namespace
{
constexpr int Groups = 300;
constexpr int Lives = 16;
}

class TestToolBatchWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void killedMidwayLeavesAllOrNothing_data();
    void killedMidwayLeavesAllOrNothing();

private:
    QStringList command(const QStringList &args) const { return QStringList{QStringLiteral("--data-dir"), m_data.path()} + args; }
    // Runs the tool to its end; its exit code.
    int run(const QStringList &args) const;
    // The merged persons the store holds; -1 when it can't be read.
    int mergedPersons() const;

    QTemporaryDir m_data;
};

void TestToolBatchWrites::initTestCase()
{
    QVERIFY(m_data.isValid());
    // Each person twice, as two address books would hold them: a group of equal names each.
    const QString cards = m_data.filePath(QStringLiteral("amicorvcard"));
    QVERIFY(QDir().mkpath(cards));
    for (int i = 0; i < Groups; ++i) {
        for (const char *book : {"home", "work"}) {
            QFile file(QStringLiteral("%1/%2-%3.vcf").arg(cards, QLatin1String(book)).arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1-%2\r\nFN:Person %2 Doppel\r\nN:Doppel;Person %2;;;\r\n"
                                      "EMAIL:p%2@%1.example\r\nTEL:+49 30 %3\r\nEND:VCARD\r\n")
                           .arg(QLatin1String(book)).arg(i).arg(1000000 + i).toUtf8());
        }
    }
}

int TestToolBatchWrites::run(const QStringList &args) const
{
    QProcess tool;
    tool.start(qEnvironmentVariable("AMICOR_PEOPLE"), command(args));
    if (!tool.waitForFinished(120000))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

int TestToolBatchWrites::mergedPersons() const
{
    const QString path = m_data.filePath(QStringLiteral("amicor/persondb"));
    if (!QFile::exists(path))
        return 0;
    int persons = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            // A store killed before it made its table holds no merge.
            if (!db.tables().contains(QLatin1String("persons")))
                persons = 0;
            else if (query.exec(QStringLiteral("SELECT COUNT(DISTINCT personID) FROM persons")) && query.next())
                persons = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return persons;
}

void TestToolBatchWrites::killedMidwayLeavesAllOrNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("merging"); // before: no merge, after: every group; else the other way round
    QTest::newRow("merge --duplicates") << QStringList{QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")} << true;
    QTest::newRow("unmerge --all") << QStringList{QStringLiteral("unmerge"), QStringLiteral("--all"), QStringLiteral("--yes")} << false;
}

void TestToolBatchWrites::killedMidwayLeavesAllOrNothing()
{
    QFETCH(QStringList, args);
    QFETCH(bool, merging);
    const int before = merging ? 0 : Groups;
    const int after = merging ? Groups : 0;
    const auto prepare = [&] {
        QVERIFY(run({QStringLiteral("unmerge"), QStringLiteral("--all"), QStringLiteral("--yes")}) >= 0);
        if (!merging)
            QCOMPARE(run({QStringLiteral("merge"), QStringLiteral("--duplicates"), QStringLiteral("--yes")}), 0);
        QCOMPARE(mergedPersons(), before);
    };

    // One whole run says how long the command takes; the kills are spread over it.
    prepare();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(run(args), 0);
    qint64 whole = timer.elapsed();
    QCOMPARE(mergedPersons(), after);

    int killed = 0;
    for (int life = 0; life < Lives; ++life) {
        prepare();
        QProcess tool;
        timer.restart();
        tool.start(qEnvironmentVariable("AMICOR_PEOPLE"), command(args));
        QVERIFY(tool.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(whole * (life + 4) / (Lives + 4)));
        tool.kill(); // SIGKILL, wherever it is
        QVERIFY(tool.waitForFinished(30000));
        if (tool.exitStatus() == QProcess::CrashExit)
            ++killed;
        else // a run faster than the first (a busy machine got idle): the later kills come sooner
            whole = std::min(whole, timer.elapsed());
        const int now = mergedPersons();
        QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("life %1: %2 of %3 groups stored").arg(life).arg(now).arg(Groups)));
    }
    QVERIFY2(killed > 0, "no run was killed before its end");
}

QTEST_GUILESS_MAIN(TestToolBatchWrites)
#include "tst_toolbatchwrites.moc"
