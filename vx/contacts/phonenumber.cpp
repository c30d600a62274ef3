// SPDX-License-Identifier: LGPL-2.1-or-later
#include "phonenumber.h"
#include "vcardlineextras_p.h"
#include "vcardsyntax_p.h"
#include "vxcontactslogging_p.h"

#include <algorithm>
#include <iterator>

namespace VxContacts
{
namespace
{
// Implements a telephone number whose rarer line details live behind a pointer that may be null,
// and translates between type flags and their names. Getters answer with an empty value when the
// pointer is null. Setters for the details first bring the input into its stored form, return
// early if nothing would change, and otherwise write through VCardLineExtras::edit() and finish
// with tidy(). One table serves the name lookups in both directions, for QString text as well as
// raw bytes.
struct TypeName
{
    PhoneNumber::Type type;
    const char *name;
};

constexpr TypeName typeNames[] = {
    {PhoneNumber::Home, "HOME"},   {PhoneNumber::Work, "WORK"},   {PhoneNumber::Msg, "MSG"},
    {PhoneNumber::Pref, "PREF"},   {PhoneNumber::Voice, "VOICE"}, {PhoneNumber::Fax, "FAX"},
    {PhoneNumber::Cell, "CELL"},   {PhoneNumber::Video, "VIDEO"}, {PhoneNumber::Bbs, "BBS"},
    {PhoneNumber::Modem, "MODEM"}, {PhoneNumber::Car, "CAR"},     {PhoneNumber::Isdn, "ISDN"},
    {PhoneNumber::Pcs, "PCS"},     {PhoneNumber::Pager, "PAGER"}, {PhoneNumber::Text, "TEXT"},
    {PhoneNumber::TextPhone, "TEXTPHONE"},
};
} // namespace

PhoneNumber::PhoneNumber() = default;

PhoneNumber::PhoneNumber(const QString &number, Types type)
    : m_number(number)
    , m_type(type)
{
}

// Defaulted here because the header only forward-declares VCardLineExtras, which d needs complete
// for copying and destruction.
PhoneNumber::PhoneNumber(const PhoneNumber &other) = default;
PhoneNumber::PhoneNumber(PhoneNumber &&other) noexcept = default;
PhoneNumber &PhoneNumber::operator=(const PhoneNumber &other) = default;
PhoneNumber &PhoneNumber::operator=(PhoneNumber &&other) noexcept = default;
PhoneNumber::~PhoneNumber() = default;

QString PhoneNumber::group() const
{
    return d ? d->group : QString();
}

void PhoneNumber::setGroup(const QString &group)
{
    // An empty group skips the name check, as it is the way to remove a group.
    if (!group.isEmpty() && !VCardSyntax::isValidName(group, true)) {
        qCWarning(lcVxContacts) << "refusing invalid group name for a phone number:" << group;
        return;
    }
    // The parameter hides the method of the same name, hence this->.
    if (group == this->group())
        return;
    VCardLineExtras::edit(d)->group = group;
    VCardLineExtras::tidy(d);
}

QStringList PhoneNumber::customTypes() const
{
    return d ? d->types : QStringList();
}

void PhoneNumber::setCustomTypes(const QStringList &types)
{
    // For " iphone ", "cell" and "a,b" only "IPHONE" is kept: "cell" has a flag and is skipped
    // silently, while the comma draws a warning.
    QStringList kept;
    for (const QString &type : types) {
        const QString upper = type.trimmed().toUpper();
        if (upper.isEmpty() || typeFromName(upper) != Type(0))
            continue;
        if (upper.contains(u',')) {
            qCWarning(lcVxContacts) << "refusing phone type with a comma:" << type;
            continue;
        }
        kept.append(upper);
    }
    // Compares the normalised list, so setting "iphone" over a stored "IPHONE" changes nothing.
    if (kept == customTypes())
        return;
    VCardLineExtras::edit(d)->types = kept;
    VCardLineExtras::tidy(d);
}

QString PhoneNumber::uriParameters() const
{
    return d ? d->uriParameters : QString();
}

void PhoneNumber::setUriParameters(const QString &parameters)
{
    if (parameters == uriParameters())
        return;
    VCardLineExtras::edit(d)->uriParameters = parameters;
    VCardLineExtras::tidy(d);
}

VCardProperty::Parameters PhoneNumber::parameters() const
{
    // The parameters are stored as one formatted text and parsed again on each call.
    return d ? VCardSyntax::parseParameters(d->parameters) : VCardProperty::Parameters();
}

void PhoneNumber::setParameters(const VCardProperty::Parameters &parameters)
{
    static const QLatin1String ownNames[] = {QLatin1String("TYPE"), QLatin1String("PREF"), QLatin1String("VALUE"),
                                             QLatin1String("ENCODING"), QLatin1String("CHARSET")};
    VCardProperty::Parameters kept;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        // Upper case comes before the checks, so "type" is refused just like "TYPE".
        const QString name = it.key().toUpper();
        if (!VCardSyntax::isValidName(name)
            || std::any_of(std::begin(ownNames), std::end(ownNames), [&name](QLatin1String own) { return name == own; })) {
            qCWarning(lcVxContacts) << "refusing phone number parameter" << it.key();
            continue;
        }
        // Appending instead of assigning merges keys that differ only in case: "x-a" and "X-A" end
        // up as one "X-A" with the values of both.
        kept[name].append(it.value());
    }
    // Formatted before the comparison, because the stored parameters are in this written form too.
    const QString written = VCardSyntax::formatParameters(kept);
    if (written == (d ? d->parameters : QString()))
        return;
    VCardLineExtras::edit(d)->parameters = written;
    VCardLineExtras::tidy(d);
}

bool PhoneNumber::operator==(const PhoneNumber &other) const
{
    return m_type == other.m_type && m_number == other.m_number && VCardLineExtras::equal(d, other.d);
}

// Looks for an exact match, so a combination such as Home and Work (0x3) finds no entry and gives
// an empty string.
QString PhoneNumber::typeName(Type type)
{
    for (const TypeName &entry : typeNames) {
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

PhoneNumber::Type PhoneNumber::typeFromName(QStringView name)
{
    for (const TypeName &entry : typeNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.type;
    }
    // No enumerator has the value 0, so it can stand for "not found"; setCustomTypes() relies on
    // that.
    return Type(0);
}

// The same lookup for raw bytes, without building a QString first. It is defined in this file
// because the table is local to it.
PhoneNumber::Type VCardSyntax::phoneTypeFromName(QByteArrayView name)
{
    for (const TypeName &entry : typeNames) {
        if (equalsWord(name, entry.name, qsizetype(qstrlen(entry.name))))
            return entry.type;
    }
    return PhoneNumber::Type(0);
}

} // namespace VxContacts
