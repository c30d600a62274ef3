// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vxjob.h>

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Checks the life of a VxJob: start, signals, error and deletion. CountingJob puts its work off to
// the event loop and then calls emitResult(), and the tests listen to finished and result. A job
// deletes itself after these signals unless setAutoDelete(false) was called, so tests must not use
// a plain pointer after waiting for the deletion.
class CountingJob : public VxJob
{
    Q_OBJECT
public:
    using VxJob::VxJob;
    void start() override { QMetaObject::invokeMethod(this, "doWork", Qt::QueuedConnection); }
    int worked = 0;
    int failWith = NoError;

private Q_SLOTS:
    void doWork()
    {
        ++worked;
        // The error has to be set before emitResult(), because handlers read it while the signal
        // is being sent.
        if (failWith != NoError) {
            setError(failWith);
            setErrorDetails(QStringLiteral("it broke"));
        }
        emitResult();
    }
};

class VxJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startReturnsBeforeTheWork()
    {
        auto *job = new CountingJob;
        job->start();
        QCOMPARE(job->worked, 0);
        // Made after start() and still in time, since the work waits for the event loop.
        QSignalSpy finished(job, &VxJob::finished);
        QVERIFY(finished.wait());
        QCOMPARE(job->worked, 1);
    }

    void signalsReachTheJobAliveAndItIsDeletedAfterwards()
    {
        // Becomes null when the job deletes itself; the test waits for that.
        QPointer<CountingJob> job = new CountingJob;
        QStringList seen;
        connect(job, &VxJob::finished, this, [&](VxJob *j) {
            QCOMPARE(j, job.data());
            seen << QStringLiteral("finished");
        });
        // String-based connection, as dialogs make it, with the job as the argument.
        QVERIFY(connect(job, SIGNAL(result(VxJob *)), this, SLOT(onResult(VxJob *))));
        job->start();
        QTRY_VERIFY(job.isNull());
        QCOMPARE(seen, QStringList{QStringLiteral("finished")});
        QCOMPARE(m_resultJobs, 1);
        QVERIFY(m_resultJobWasAlive);
    }

    void errorIsReadableInTheResultHandler()
    {
        auto *job = new CountingJob;
        job->failWith = VxJob::FirstSubclassError + 1;
        // The values are copied inside the handler, as the job may be gone once the event loop has
        // run.
        int error = -1;
        QString text;
        connect(job, &VxJob::result, this, [&](VxJob *j) {
            error = j->error();
            text = j->errorString();
        });
        job->start();
        QTRY_COMPARE(error, int(VxJob::FirstSubclassError + 1));
        QCOMPARE(text, QStringLiteral("it broke"));
    }

    void autoDeleteCanBeTurnedOff()
    {
        auto *job = new CountingJob;
        job->setAutoDelete(false);
        QPointer<CountingJob> guard = job;
        QSignalSpy result(job, &VxJob::result);
        job->start();
        QVERIFY(result.wait());
        // Carries out pending deleteLater() calls at once. If the job had asked for its deletion,
        // the guard would be null now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard.isNull());
        QVERIFY(job->isFinished());
        delete job;
    }

    void metaTypeIsRegistered()
    {
        QVERIFY(QMetaType::fromName("VxJob*").isValid());
        // String-based connections look signals up by exactly this spelling.
        QVERIFY(VxJob::staticMetaObject.indexOfSignal("finished(VxJob*)") >= 0);
        QVERIFY(VxJob::staticMetaObject.indexOfSignal("result(VxJob*)") >= 0);
    }

public Q_SLOTS:
    void onResult(VxJob *job)
    {
        ++m_resultJobs;
        m_resultJobWasAlive = job && job->isFinished();
    }

private:
    int m_resultJobs = 0;
    bool m_resultJobWasAlive = false;
};

QTEST_GUILESS_MAIN(VxJobTest)
#include "tst_vxjob.moc"
