// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vxjob.h"
#include "vxjob_p.h"

// String-based connections to finished(VxJob *) and result(VxJob *) need the type
// known by name before the first job exists.
static void registerJobType()
{
    qRegisterMetaType<VxJob *>();
}
// Qt runs the function during the library's static initialisation, so no caller has to register
// the type.
Q_CONSTRUCTOR_FUNCTION(registerJobType)

VxJob::VxJob(QObject *parent)
    : VxJob(*new VxJobPrivate, parent)
{
}

VxJob::VxJob(VxJobPrivate &dd, QObject *parent)
    : QObject(parent)
    , d_ptr(&dd)
{
}

// Defined here because d_ptr deletes a VxJobPrivate, whose definition vxjob.h lacks.
VxJob::~VxJob() = default;

int VxJob::error() const
{
    Q_D(const VxJob);
    return d->error;
}

QString VxJob::errorDetails() const
{
    Q_D(const VxJob);
    return d->errorDetails;
}

QString VxJob::errorString() const
{
    Q_D(const VxJob);
    // Details win over the code, even while it is still NoError; without them, a code such as 100
    // gives the generic text with its number.
    if (!d->errorDetails.isEmpty())
        return d->errorDetails;
    switch (d->error) {
    case NoError:
        return QString();
    case KilledError:
        return tr("The job was cancelled.");
    default:
        return tr("The job failed (error %1).").arg(d->error);
    }
}

bool VxJob::isFinished() const
{
    Q_D(const VxJob);
    return d->finished;
}

bool VxJob::isSuspended() const
{
    Q_D(const VxJob);
    return d->suspended;
}

bool VxJob::isAutoDelete() const
{
    Q_D(const VxJob);
    return d->autoDelete;
}

void VxJob::setAutoDelete(bool autoDelete)
{
    Q_D(VxJob);
    d->autoDelete = autoDelete;
}

bool VxJob::kill(KillMode mode)
{
    Q_D(VxJob);
    // The finished test comes first, so that doKill() is not called for a job that has ended.
    if (d->finished || !doKill())
        return false;
    if (mode == WithResult) {
        // Must precede finishJob(), whose slots read error() while the signals run.
        setError(KilledError);
        finishJob(true);
    } else {
        finishJob(false);
    }
    return true;
}

bool VxJob::suspend()
{
    Q_D(VxJob);
    if (d->suspended || d->finished || !doSuspend())
        return false;
    d->suspended = true;
    Q_EMIT suspended(this);
    return true;
}

bool VxJob::resume()
{
    Q_D(VxJob);
    if (!d->suspended || !doResume())
        return false;
    d->suspended = false;
    Q_EMIT resumed(this);
    return true;
}

void VxJob::emitResult()
{
    finishJob(true);
}

void VxJob::finishJob(bool withResult)
{
    Q_D(VxJob);
    if (d->finished)
        return;
    // Set before the signals, so that a slot calling kill() or emitResult() again sets off no
    // second round of them.
    d->finished = true;
    Q_EMIT finished(this);
    if (withResult)
        Q_EMIT result(this);
    // Read after the signals, so a slot may still call setAutoDelete(false); a slot must not
    // delete the job outright, as this line still uses it.
    if (d->autoDelete)
        deleteLater();
}

void VxJob::setError(int errorCode)
{
    Q_D(VxJob);
    d->error = errorCode;
}

void VxJob::setErrorDetails(const QString &errorDetails)
{
    Q_D(VxJob);
    d->errorDetails = errorDetails;
}

bool VxJob::doKill()
{
    return false;
}

bool VxJob::doSuspend()
{
    return false;
}

bool VxJob::doResume()
{
    return false;
}

#include "moc_vxjob.cpp"
