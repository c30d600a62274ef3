// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "vxcore_export.h"

#include <QtCore/QObject>
#include <QtCore/QScopedPointer>

class VxJobPrivate;

/*!
    An asynchronous piece of work that is started once and reports its end.

    A subclass implements start() by posting its real work to the event loop and
    returning at once; the posted work ends with emitResult(). The job then emits
    finished() and result(), in that order and on the calling thread, while it is still
    alive, and deletes itself when control returns to the event loop (unless
    auto-deletion was turned off).

    \code
    auto *job = new MyJob(model);
    connect(job, &VxJob::result, this, [](VxJob *job) {
        if (job->error())
            qWarning() << job->errorString();
    });
    job->start();
    \endcode

    error(), errorDetails() and errorString() are meaningful only once finished() was emitted.
    A job runs on the thread it lives on, from that thread's event loop.
*/
class VXCORE_EXPORT VxJob : public QObject
{
    Q_OBJECT
    //! The error code (see error()).
    Q_PROPERTY(int error READ error NOTIFY result)
    //! The error details (see errorDetails()).
    Q_PROPERTY(QString errorDetails READ errorDetails NOTIFY result)
public:
    //! Error codes; subclasses number their own from FirstSubclassError up.
    enum JobError {
        NoError = 0,              //!< the job succeeded
        KilledError = 1,          //!< the job was killed with kill(WithResult)
        FirstSubclassError = 100, //!< the first code free for subclasses
    };
    Q_ENUM(JobError)

    //! Whether kill() ends the job with result().
    enum KillMode {
        WithoutResult, //!< only finished(), no result()
        WithResult,    //!< finished() and result(), with KilledError
    };
    Q_ENUM(KillMode)

    //! A job that deletes itself after its end.
    explicit VxJob(QObject *parent = nullptr);
    ~VxJob() override;

    //! Starts the work; returns before any of it is done.
    virtual void start() = 0;

    //! NoError, KilledError or a subclass's code from FirstSubclassError up.
    int error() const;
    //! Details of the error for users, set by the subclass; often empty.
    QString errorDetails() const;
    //! A text for users: errorDetails() when set, otherwise a generic text for error().
    virtual QString errorString() const;

    //! True once finished() was emitted.
    bool isFinished() const;
    //! True between a successful suspend() and resume().
    bool isSuspended() const;
    //! Whether the job deletes itself after its end (true by default).
    bool isAutoDelete() const;
    //! With false, whoever started the job deletes it.
    void setAutoDelete(bool autoDelete);

public Q_SLOTS:
    //! Aborts the job; killed WithResult, it ends with KilledError. False if the job can't be killed.
    bool kill(VxJob::KillMode mode = WithoutResult);
    //! Pauses the job and emits suspended(); false if it is finished, suspended already or can't pause.
    bool suspend();
    //! Resumes a suspended job and emits resumed(); false if it is not suspended or can't resume.
    bool resume();

Q_SIGNALS:
    //! The job ended, successfully or not (also when killed quietly).
    void finished(VxJob *job);
    //! The job ended with a result (not emitted when killed quietly).
    void result(VxJob *job);
    //! \a job was paused by suspend().
    void suspended(VxJob *job);
    //! \a job goes on after resume().
    void resumed(VxJob *job);

protected:
    /*!
        For subclasses whose private class derives from VxJobPrivate (vxjob_p.h): the job
        takes ownership of \a dd, so that job and subclass share one allocation.
    */
    VxJob(VxJobPrivate &dd, QObject *parent);

    //! Ends the job: emits finished() and result(), then schedules its deletion.
    void emitResult();
    //! Sets the code that error() gives; call it before emitResult().
    void setError(int errorCode);
    //! Sets the details that errorDetails() gives; call it before emitResult().
    void setErrorDetails(const QString &errorDetails);

    //! Stops the work for kill(); false (the default) when the job cannot be killed.
    virtual bool doKill();
    //! Pauses the work for suspend(); false (the default) when the job cannot pause.
    virtual bool doSuspend();
    //! Resumes the work for resume(); false (the default) when the job cannot resume.
    virtual bool doResume();

    //! The job's state; a subclass's private object when it came through VxJob(VxJobPrivate &, QObject *).
    QScopedPointer<VxJobPrivate> d_ptr;

private:
    void finishJob(bool emitResult);

    Q_DECLARE_PRIVATE(VxJob)
    Q_DISABLE_COPY(VxJob)
};

Q_DECLARE_METATYPE(VxJob *)
