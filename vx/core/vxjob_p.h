// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

// Not public API: the state of a VxJob, which the private classes of its subclasses
// derive from so that a job and its subclass share one allocation.

#include "vxjob.h"

#include <QtCore/QString>

class VxJobPrivate
{
public:
    virtual ~VxJobPrivate() = default;

    QString errorDetails;
    int error = VxJob::NoError;
    bool finished = false;
    bool suspended = false;
    bool autoDelete = true;
};
