// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"
#include "match.h"

#include "vxjob.h"

#include <QtCore/QList>

namespace Amicor
{
class PersonsModel;
class DuplicatesFinderPrivate;

/*!
    A job that looks through a PersonsModel for persons that seem to be the same human
    being, by default by the rule of Match::matchAt(). It compares every person with every
    other one, or, after setSpecificPerson(), one person with all the others. Read results()
    from a handler of result(); like every VxJob it deletes itself afterwards.

    setRules() opts into more rules: shared e-mail addresses and phone numbers, names
    written differently and nicknames. Each match then carries every reason that holds for
    its pair. A shared number pairs persons of compatible names (equal family names, and
    given names equal, one an initial of the other, or one missing; a name that is only
    a number or an address is compatible with any) alone; where a given name is vague
    (missing or an initial), only when no persons of incompatible names hold it too.
    Other evidence only counts beside other evidence: a role address (info@, support@
    and the like) or a number between incompatible names (a family's landline, a firm's
    switchboard) never makes a match alone. A person of 50 contacts or more is never
    proposed under these rules. Whatever the rules, two persons that the user marked
    apart (ApartStore) are never proposed.

    \code
    auto *finder = new Amicor::DuplicatesFinder(model);
    finder->setRules(Amicor::DuplicatesFinder::NameRule | Amicor::DuplicatesFinder::EmailRule
                     | Amicor::DuplicatesFinder::PhoneRule | Amicor::DuplicatesFinder::NormalizedNameRule);
    connect(finder, &VxJob::result, this, [finder] { show(finder->results()); });
    finder->start();
    \endcode

    groups() joins the matches that share a person, as a merge would; it is made without
    building the list of pairs, which results() builds on its first call.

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
        EmailRule = 0x2,          //!< a shared e-mail address, compared without regard to case
        PhoneRule = 0x4,          //!< a shared phone number, compared in international (E.164) form
        NormalizedNameRule = 0x8, //!< names equal apart from case, accents, punctuation and word order
        NicknameRule = 0x10,      //!< equal family names, given names one through a table of nicknames ("Bob", "Robert")
        ExactEmailRule = 0x20,    //!< with EmailRule: the local part of an address compared exactly ("Bob@" is not "bob@")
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

    //! Persons taken for one human being: the connected parts of the matches.
    struct Group {
        QList<QPersistentModelIndex> members;       //!< in row order
        QList<QList<Match::MatchReason>> reasons;   //!< of each member: why it matched the others, in the order a Match lists them
    };
    //! The groups of the last search, ordered by their first member's row. A pair marked apart links no group (a third person may still join both).
    QList<Group> groups() const;

public Q_SLOTS:
    //! Posts the search to the event loop and returns; result() follows.
    void start() override;

private Q_SLOTS:
    void doSearch();
    void doSpecificSearch();

private:
    Q_DISABLE_COPY(DuplicatesFinder)
    Q_DECLARE_PRIVATE(DuplicatesFinder)
};

} // namespace Amicor

Q_DECLARE_OPERATORS_FOR_FLAGS(Amicor::DuplicatesFinder::Rules)
