// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "amicorcore_export.h"

#include "abstractcontact.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QStringList>

namespace Amicor
{

/*!
    A candidate pair of duplicates: two person rows of a PersonsModel and the reasons
    why they are taken for the same human being. firstIndex is always the lesser row.

    Match is registered with the meta-type system as "Amicor::Match", with its equality
    and ordering, so that it can travel and be compared inside QVariant. A plain value:
    use it on any thread, its indexes on the model's.
*/
class AMICORCORE_EXPORT Match
{
    Q_GADGET
public:
    // A fixed underlying type: values from outside (item data, streams) may lie beyond the keys.
    //! Why two persons are taken for one.
    enum MatchReason : int {
        NameMatch,           //!< their names are equal
        EmailMatch,          //!< they share an e-mail address
        PhoneMatch,          //!< they share a phone number (compared in international form)
        NormalizedNameMatch, //!< their names are equal once case, accents, punctuation and word order are set aside
        NicknameMatch,       //!< their family names are equal and their given names one through a table of nicknames
        CompatibleNamesMatch, //!< beside a shared number: their names may be one person's (an initial, a missing given name)
    };
    Q_ENUM(MatchReason)

    //! An empty match: no reasons, invalid indexes.
    Match() = default;
    //! A match of the rows \a a and \a b, stored so that firstIndex is the lesser of the two.
    Match(const QList<MatchReason> &reasons, const QPersistentModelIndex &a, const QPersistentModelIndex &b);

    //! Equal reasons and equal indexes.
    bool operator==(const Match &other) const;
    //! Not operator==().
    bool operator!=(const Match &other) const { return !(*this == other); }
    //! Orders by firstIndex, then secondIndex; the reasons take no part.
    bool operator<(const Match &other) const;

    //! The translated text of each reason, in list order.
    QStringList matchReasons() const;
    //! The translated text of \a reason; empty for a value outside the enumeration.
    static QString reasonText(MatchReason reason);

    /*!
        What \a reason is about: the contact's name for the name reasons (NameMatch,
        NormalizedNameMatch, NicknameMatch, CompatibleNamesMatch), its phone number for
        PhoneMatch, its e-mail address otherwise.
    */
    static QString matchValue(MatchReason reason, const AbstractContact::Ptr &contact);

    /*!
        The matching rule: the contacts match by name when \a contact has a name and it
        equals the name of \a other (QVariant equality; exact for strings). Empty when
        they don't match, or when either contact is null. This is the default rule of
        DuplicatesFinder; DuplicatesFinder::setRules() adds the others.
    */
    static QList<MatchReason> matchAt(const AbstractContact::Ptr &contact, const AbstractContact::Ptr &other);

    QList<MatchReason> reasonList;     //!< the reasons, in the order found
    QPersistentModelIndex firstIndex;  //!< the lesser of the two person rows
    QPersistentModelIndex secondIndex; //!< the greater of the two person rows
};

} // namespace Amicor

Q_DECLARE_METATYPE(Amicor::Match)
