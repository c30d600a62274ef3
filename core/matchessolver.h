// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"
#include "match.h"

#include "vxjob.h"

#include <QtCore/QList>
#include <QtCore/QScopedPointer>

namespace Amicor
{
class PersonsModel;
class MatchesSolverPrivate;

/*!
    A job that carries out chosen matches: matches that share a person are joined into
    one merge group (the connected parts of the match graph), and each group becomes
    one person in the merge store with a single PersonManager::mergeContacts() call.
    The person URIs are all read from \a model before the first merge, since every merge
    changes the model's rows. The job ends as a success also when a merge failed.
*/
class AMICORCORE_EXPORT MatchesSolver : public VxJob
{
    Q_OBJECT
public:
    MatchesSolver(const QList<Match> &matches, PersonsModel *model, QObject *parent = nullptr);
    ~MatchesSolver() override;

    void start() override;

private Q_SLOTS:
    void startMatching();

private:
    Q_DISABLE_COPY(MatchesSolver)
    QScopedPointer<MatchesSolverPrivate> d_ptr;
    Q_DECLARE_PRIVATE(MatchesSolver)
};

} // namespace Amicor
