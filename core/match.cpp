// SPDX-License-Identifier: LGPL-2.1-or-later
#include "match.h"

#include <vxtranslatabletext.h>

#include <utility>

namespace Amicor
{

// Registered at load time so that the type is known by name before its first use
// (item data of the merge dialog, string-based meta-calls).
static void registerMatchMetaTypes()
{
    qRegisterMetaType<Match>();
    qRegisterMetaType<Match::MatchReason>();
}
Q_CONSTRUCTOR_FUNCTION(registerMatchMetaTypes)

Match::Match(const QList<MatchReason> &reasons, const QPersistentModelIndex &a, const QPersistentModelIndex &b)
    : reasonList(reasons)
    , firstIndex(a)
    , secondIndex(b)
{
    // A pair found as rows 7 and 3 is stored as 3 and 7, so operator==() takes it for the same
    // pair found the other way round. The reasons hold for both persons alike and need no swap.
    if (secondIndex < firstIndex)
        std::swap(firstIndex, secondIndex);
}

// The order of the reasons counts too: NameMatch then EmailMatch differs from EmailMatch then
// NameMatch.
bool Match::operator==(const Match &other) const
{
    return reasonList == other.reasonList && firstIndex == other.firstIndex && secondIndex == other.secondIndex;
}

bool Match::operator<(const Match &other) const
{
    // Two matches of one pair with different reasons are neither less than each other nor equal by
    // operator==(), so a sort may leave them in either order.
    if (firstIndex != other.firstIndex)
        return firstIndex < other.firstIndex;
    return secondIndex < other.secondIndex;
}

QStringList Match::matchReasons() const
{
    QStringList texts;
    texts.reserve(reasonList.size());
    for (MatchReason reason : reasonList) {
        const QString text = reasonText(reason);
        // A value outside the enumeration has no text and is dropped, so the result can be shorter
        // than reasonList and its positions need not line up.
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QString Match::reasonText(MatchReason reason)
{
    // Each text literal at its call, where translation tools find it.
    switch (reason) {
    case NameMatch:
        return vxTranslatableInContext("amicor6", "@title:column", "Name").toString();
    case EmailMatch:
        return vxTranslatableInContext("amicor6", "@title:column", "E-mail").toString();
    case PhoneMatch:
        return vxTranslatableInContext("amicor6", "@title:column", "Phone").toString();
    case NormalizedNameMatch:
        return vxTranslatableInContext("amicor6", "@title:column", "Similar name").toString();
    case NicknameMatch:
        return vxTranslatableInContext("amicor6", "@title:column", "Nickname").toString();
    case CompatibleNamesMatch:
        // Follows "Phone" in a list of reasons: "Phone, compatible names".
        return vxTranslatableInContext("amicor6", "@title:column", "compatible names").toString();
    }
    return QString();
}

QString Match::matchValue(MatchReason reason, const AbstractContact::Ptr &contact)
{
    if (!contact)
        return QString();
    switch (reason) {
    case NameMatch:
    case NormalizedNameMatch:
    case NicknameMatch:
    case CompatibleNamesMatch:
        return contact->propertyValue(AbstractContact::NameProperty).toString();
    case PhoneMatch:
        return contact->propertyValue(AbstractContact::PhoneNumberProperty).toString();
    // Leaves the switch to share the last return with values outside the enumeration.
    case EmailMatch:
        break;
    }
    return contact->propertyValue(AbstractContact::EmailProperty).toString();
}

QList<Match::MatchReason> Match::matchAt(const AbstractContact::Ptr &contact, const AbstractContact::Ptr &other)
{
    if (!contact || !other)
        return {};
    const QVariant name = contact->propertyValue(AbstractContact::NameProperty);
    // Without this, two contacts that both lack a name would match, since two invalid variants
    // compare equal. The other name needs no such test: an invalid variant doesn't equal a valid
    // one.
    if (!name.isValid())
        return {};
    if (name == other->propertyValue(AbstractContact::NameProperty))
        return {NameMatch};
    return {};
}

} // namespace Amicor

#include "moc_match.cpp"
