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
    being, by default by the rule of Match::matchAt(). It compares every person with every
    other one, or, after setSpecificPerson(), one person with all the others. Read results()
    from a handler of result(); like every VxJob it deletes itself afterwards.

    setRules() opts into more rules: shared e-mail addresses and phone numbers, and names
    written differently. Each match then carries every reason that holds for its pair.
    Some evidence only counts beside other evidence: a role address (info@, support@ and
    the like) or a number that persons of different names share (a family's landline)
    never makes a match alone. A person of 50 contacts or more is never
    proposed under these rules. Whatever the rules, two persons that the user marked
    apart (ApartStore) are never proposed.

    \code
    auto *finder = new Amicor::DuplicatesFinder(model);
    finder->setRules(Amicor::DuplicatesFinder::NameRule | Amicor::DuplicatesFinder::EmailRule
                     | Amicor::DuplicatesFinder::PhoneRule | Amicor::DuplicatesFinder::NormalizedNameRule);
    connect(finder, &VxJob::result, this, [finder] { show(finder->results()); });
    finder->start();
    \endcode

    Over all persons the results come ordered by the later row, then the earlier row,
    with the earlier row in Match::firstIndex. Against one person they come in the order
    of the other person's row. Runs on the model's thread (the GUI thread), from its event loop.
*/
class AMICORCORE_EXPORT DuplicatesFinder : public VxJob
{
    Q_OBJECT
public:
    //! What makes two persons duplicates.
    enum Rule {
        NameRule = 0x1,           //!< equal names, compared exactly (Match::matchAt()); the default
        EmailRule = 0x2,          //!< a shared e-mail address: local part exact, domain in any case
        PhoneRule = 0x4,          //!< a shared phone number, compared in international (E.164) form
        NormalizedNameRule = 0x8, //!< names equal apart from case, accents, punctuation and word order
    };
    //! A set of Rule values.
    Q_DECLARE_FLAGS(Rules, Rule)
    Q_FLAG(Rules)

    //! A search through \a model, which must outlive the job.
    explicit DuplicatesFinder(PersonsModel *model, QObject *parent = nullptr);
    ~DuplicatesFinder() override;

    //! Compare only the person \a personUri with the others at the next start(); empty: all with all.
    void setSpecificPerson(const QString &personUri);

    /*!
        The rules of the next start(); NameRule alone, the default, is exactly the rule of
        Match::matchAt(). Under any other set, names of blanks only name no one.
    */
    void setRules(Rules rules);
    //! The rules of the next start().
    Rules rules() const;

    /*!
        The region (an ISO 3166 code such as "DE") in which numbers written without a
        country code are read, for PhoneRule; empty, the default: the system locale's.
    */
    void setPhoneRegion(const QString &regionCode);
    //! The region numbers are read in: the one set, else the system locale's; empty when neither names one.
    QString phoneRegion() const;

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

Q_DECLARE_OPERATORS_FOR_FLAGS(Amicor::DuplicatesFinder::Rules)
