// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Amicor API. It exists for the convenience of the core
// library's implementation and may change from version to version without notice.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

namespace Amicor
{

/*
    The normalised forms under which the duplicate rules compare names, e-mail addresses
    and phone numbers. Two values are the same for a rule exactly when their keys are
    equal and not empty; an empty key never matches.
*/
namespace MatchKeys
{

// The name after compatibility normalisation, case folding and removal of accents and
// punctuation, its words sorted: "Müller, Anna", "anna muller" and "ANNA MÜLLER" all
// give "anna muller".
QString nameKey(const QString &name);

// How an address is compared: every mail provider users meet treats the local part
// without regard to case; a caller that must not can keep it as written.
enum class LocalPart { AnyCase, Exact };

// The address in lower case (its local part as written for LocalPart::Exact), without a
// "mailto:" prefix; empty when it is no address.
QString emailKey(const QString &address, LocalPart localPart = LocalPart::AnyCase);

// A name taken apart for the compatible-names test, its words normalised as by nameKey().
// "Schmidt, Jörg" and "Jörg Schmidt" give the given name "jorg" and the family name
// "schmidt"; a single word is both (it may be either); a name that is only a phone
// number or an e-mail address (as phones name a contact saved from a call) names no
// one and is compatible with any.
struct NameParts {
    QString given;
    QString family;
    bool anyone = true; // no name, or only a number or an address
    // Given name missing or only an initial: the name could be several people's.
    bool vague() const { return anyone || given.size() <= 1 || given == family; }
};
NameParts nameParts(const QString &name);

// Family names agree and given names agree, or one is the other's initial, or one is
// missing; or either name names no one.
bool compatibleNames(const NameParts &name, const NameParts &other);

// Whether the address (an emailKey()) names a role rather than a human being:
// info@, admin@, noreply@, support@ and the like.
bool isRoleAddress(const QString &emailKey);

// What can be read off a number as written without parsing it: its last digits, which
// every way of writing one number (international, 00 or trunk prefix) ends with, and a
// fingerprint of its "+" and digits. Only numbers that share a tail can be one number;
// numbers of one fingerprint are one number whatever the parser makes of them.
struct PhoneTail {
    quint64 tail = 0;        // 0: letters, which may be digits in disguise or an extension: parse it
    quint64 fingerprint = 0; // of the "+" and the digits up to an extension
    int digits = 0;
};
PhoneTail phoneTail(const QString &number);

// The number in E.164 form ("+4930123456"), parsed with \a region (an ISO 3166 code) for
// numbers written without a country code; a number that doesn't parse falls back to its
// digits ("#030123456") when it has at least 8 of them; empty otherwise.
QString phoneKey(const QString &number, const QString &region);

// The id of each of \a keys (empty keys: -1), counted from 0 up to \a *count: equal
// keys get one id. Made on the pool, the same whatever the threads' timing.
QList<int> ids(const QStringList &keys, int *count);

// The region of the system locale, for phoneKey(); empty when the locale names none.
QString systemPhoneRegion();

} // namespace MatchKeys

} // namespace Amicor
