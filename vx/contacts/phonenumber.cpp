// SPDX-License-Identifier: LGPL-2.1-or-later
#include "phonenumber.h"
#include "vcardsyntax_p.h"

namespace VxContacts
{
namespace
{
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

PhoneNumber::PhoneNumber(const QString &number, Types type)
    : m_number(number)
    , m_type(type)
{
}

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
    return Type(0);
}

PhoneNumber::Type VCardSyntax::phoneTypeFromName(QByteArrayView name)
{
    for (const TypeName &entry : typeNames) {
        if (equalsWord(name, entry.name, qsizetype(qstrlen(entry.name))))
            return entry.type;
    }
    return PhoneNumber::Type(0);
}

} // namespace VxContacts
