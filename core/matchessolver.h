// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"
#include "match.h"

#include "vxjob.h"

#include <QtCore/QList>

namespace Amicor
{
class PersonsModel;
class MatchesSolverPrivate;

/*!
    A job that carries out chosen matches: matches that share a person are joined into
    one merge group (the connected parts of the match graph), and each group becomes
    one person in the merge store with a single PersonManager::mergeContacts() call.
    The person URIs are all read from \a model before the first merge, since every merge
    changes the model's rows. A group that holds two persons marked apart (ApartStore)
    is not merged: it is reported as a warning and the other groups are merged. The job
    ends as a success also when a merge failed.
    Runs on the model's thread (the GUI thread), from its event loop.
*/
class AMICORCORE_EXPORT MatchesSolver : public VxJob
{
    Q_OBJECT
public:
    //! Will merge \a matches, whose indexes belong to \a model; \a model must outlive the job.
    MatchesSolver(const QList<Match> &matches, PersonsModel *model, QObject *parent = nullptr);
    ~MatchesSolver() override;

    //! Posts the merges to the event loop and returns; finished() follows.
    void start() override;

private Q_SLOTS:
    void startMatching();

private:
    Q_DISABLE_COPY(MatchesSolver)
    Q_DECLARE_PRIVATE(MatchesSolver)
};

} // namespace Amicor
