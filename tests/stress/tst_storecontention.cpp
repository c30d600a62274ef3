// SPDX-License-Identifier: LGPL-2.1-or-later
// Several programs writing one store at once, without pause: every change waits its turn,
// none is refused, and what they leave is whole. Waits are measured and shown, never
// asserted. AMICOR_STRESS_SECONDS sets the length of a run (by hand: 300).

#include <apartstore.h>
#include <personmanager.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>
#include <vector>

class StoreContentionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writersTakeTurns_data();
    void writersTakeTurns();
};

void StoreContentionTest::writersTakeTurns_data()
{
    QTest::addColumn<int>("writers");
    QTest::newRow("two writers") << 2;
    QTest::newRow("eight writers") << 8;
}

void StoreContentionTest::writersTakeTurns()
{
    QFETCH(int, writers);
    const int seconds = qEnvironmentVariableIsSet("AMICOR_STRESS_SECONDS") ? qEnvironmentVariableIntValue("AMICOR_STRESS_SECONDS") : 10;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("persondb"));

    std::vector<std::unique_ptr<QProcess>> processes;
    for (int writer = 0; writer < writers; ++writer) {
        auto &process = processes.emplace_back(std::make_unique<QProcess>());
        process->start(QStringLiteral(STOREWRITER_PATH), {path, QString::number(writer), QString::number(seconds)});
        QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
    }
    for (const auto &process : processes) {
        QVERIFY(process->waitForFinished((seconds + 120) * 1000));
        const QList<QByteArray> figures = process->readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(figures.size(), 6);
        qInfo("writer %s: %s operations, %s refused, waits p50 %s ms, p99 %s ms, max %s ms", figures.at(0).constData(),
              figures.at(1).constData(), figures.at(2).constData(), figures.at(3).constData(), figures.at(4).constData(),
              figures.at(5).constData());
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 process->readAllStandardError().constData());
        QCOMPARE(figures.at(2), QByteArray("0"));
        QVERIFY(figures.at(1).toInt() > 0);
    }

    // Each person is one writer's: no number was handed out twice.
    PersonManager merges(path);
    const QMultiHash<QString, QString> persons = merges.allPersons();
    QCOMPARE(merges.error(), PersonManager::NoError);
    QVERIFY(!persons.isEmpty());
    QHash<QString, QString> writerOfPerson;
    for (auto it = persons.cbegin(); it != persons.cend(); ++it) {
        const QString writer = it.value().section(QLatin1Char(':'), 0, 0);
        QCOMPARE(writerOfPerson.value(it.key(), writer), writer);
        writerOfPerson.insert(it.key(), writer);
    }
    // Each round marks a pair and takes the previous round's away: one mark per writer is left.
    const Amicor::ApartStore marks(path);
    QHash<QString, int> marksOfWriter;
    const QMultiHash<QString, QString> pairs = marks.allApart();
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        ++marksOfWriter[it.key().section(QLatin1Char(':'), 0, 0)];
    QCOMPARE(marksOfWriter.size(), writers);
    for (int count : std::as_const(marksOfWriter))
        QCOMPARE(count, 1);
}

QTEST_GUILESS_MAIN(StoreContentionTest)
#include "tst_storecontention.moc"
