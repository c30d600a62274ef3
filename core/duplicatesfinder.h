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
class DuplicatesFinderPrivate;

/*!
    A job that looks through a PersonsModel for persons that seem to be the same human
    being, by the rule of Match::matchAt(). It compares every person with every other
    one, or, after setSpecificPerson(), one person with all the others. Read results()
    from a handler of result(); like every VxJob it deletes itself afterwards.

    Over all persons the results come ordered by the later row, then the earlier row,
    with the earlier row in Match::firstIndex. Against one person they come in the order
    of the other person's row. Runs on the model's thread (the GUI thread), from its event loop.
*/
class AMICORCORE_EXPORT DuplicatesFinder : public VxJob
{
    Q_OBJECT
public:
    //! A search through \a model, which must outlive the job.
    explicit DuplicatesFinder(PersonsModel *model, QObject *parent = nullptr);
    ~DuplicatesFinder() override;

    //! Compare only the person \a personUri with the others at the next start(); empty: all with all.
    void setSpecificPerson(const QString &personUri);

    //! The matches of the last search; empty before it ended and when nothing matched.
    QList<Match> results() const;

public Q_SLOTS:
    //! Posts the search to the event loop and returns; result() follows.
    void start() override;

private Q_SLOTS:
    void doSearch();
    void doSpecificSearch();

private:
    Q_DISABLE_COPY(DuplicatesFinder)
    QScopedPointer<DuplicatesFinderPrivate> d_ptr;
    Q_DECLARE_PRIVATE(DuplicatesFinder)
};

} // namespace Amicor
