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

    error(), errorText() and errorString() are meaningful only once finished() was emitted.
*/
class VXCORE_EXPORT VxJob : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int error READ error NOTIFY result)
    Q_PROPERTY(QString errorText READ errorText NOTIFY result)
public:
    //! Error codes; subclasses number their own from UserDefinedError up.
    enum StandardError {
        NoError = 0,          //!< the job succeeded
        KilledJobError = 1,   //!< the job was killed with kill(EmitResult)
        UserDefinedError = 100,
    };
    Q_ENUM(StandardError)

    enum KillVerbosity { Quietly, EmitResult };
    Q_ENUM(KillVerbosity)

    explicit VxJob(QObject *parent = nullptr);
    ~VxJob() override;

    //! Starts the work; returns before any of it is done.
    virtual void start() = 0;

    int error() const;
    QString errorText() const;
    //! A text for users: errorText() when set, otherwise a generic text for error().
    virtual QString errorString() const;

    bool isFinished() const;
    bool isSuspended() const;
    bool isAutoDelete() const;
    void setAutoDelete(bool autoDelete);

public Q_SLOTS:
    //! Aborts the job; with EmitResult it ends with KilledJobError. False if the job can't be killed.
    bool kill(VxJob::KillVerbosity verbosity = Quietly);
    bool suspend();
    bool resume();

Q_SIGNALS:
    //! The job ended, successfully or not (also when killed quietly).
    void finished(VxJob *job);
    //! The job ended with a result (not emitted when killed quietly).
    void result(VxJob *job);
    void suspended(VxJob *job);
    void resumed(VxJob *job);

protected:
    //! Ends the job: emits finished() and result(), then schedules its deletion.
    void emitResult();
    void setError(int errorCode);
    void setErrorText(const QString &errorText);

    virtual bool doKill();
    virtual bool doSuspend();
    virtual bool doResume();

private:
    void finishJob(bool emitResult);

    Q_DECLARE_PRIVATE(VxJob)
    Q_DISABLE_COPY(VxJob)
    QScopedPointer<VxJobPrivate> d_ptr;
};

Q_DECLARE_METATYPE(VxJob *)
