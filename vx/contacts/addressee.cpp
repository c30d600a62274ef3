// SPDX-License-Identifier: LGPL-2.1-or-later
#include "addressee.h"
#include "addressee_p.h"

namespace VxContacts
{
namespace
{
// Every default-constructed entry shares one private object, so that empty entries
// (and entries about to be filled by the parser) cost no allocation.
QSharedDataPointer<AddresseePrivate> sharedEmpty()
{
    static const QSharedDataPointer<AddresseePrivate> empty(new AddresseePrivate);
    return empty;
}
} // namespace

Addressee::Addressee()
    : d(sharedEmpty())
{
}

Addressee::Addressee(const Addressee &other) = default;
Addressee::Addressee(Addressee &&other) noexcept = default;
Addressee &Addressee::operator=(const Addressee &other) = default;
Addressee &Addressee::operator=(Addressee &&other) noexcept = default;
Addressee::~Addressee() = default;

bool Addressee::isEmpty() const
{
    return d->isEmpty();
}

QString Addressee::realName() const
{
    return d->formattedName;
}

QString Addressee::formattedName() const
{
    return d->formattedName;
}

void Addressee::setFormattedName(const QString &name)
{
    d->formattedName = name;
}

QString Addressee::familyName() const
{
    return d->familyName;
}

void Addressee::setFamilyName(const QString &name)
{
    d->familyName = name;
}

QString Addressee::givenName() const
{
    return d->givenName;
}

void Addressee::setGivenName(const QString &name)
{
    d->givenName = name;
}

QString Addressee::additionalName() const
{
    return d->additionalName;
}

void Addressee::setAdditionalName(const QString &name)
{
    d->additionalName = name;
}

QString Addressee::prefix() const
{
    return d->prefix;
}

void Addressee::setPrefix(const QString &prefix)
{
    d->prefix = prefix;
}

QString Addressee::suffix() const
{
    return d->suffix;
}

void Addressee::setSuffix(const QString &suffix)
{
    d->suffix = suffix;
}

QString Addressee::nickName() const
{
    return d->nickName;
}

void Addressee::setNickName(const QString &name)
{
    d->nickName = name;
}

QString Addressee::organization() const
{
    return d->organization;
}

void Addressee::setOrganization(const QString &organization)
{
    d->organization = organization;
}

QStringList Addressee::organizationalUnits() const
{
    return d->organizationalUnits;
}

void Addressee::setOrganizationalUnits(const QStringList &units)
{
    d->organizationalUnits = units;
}

QString Addressee::note() const
{
    return d->note;
}

void Addressee::setNote(const QString &note)
{
    d->note = note;
}

QString Addressee::uid() const
{
    return d->uid;
}

void Addressee::setUid(const QString &uid)
{
    d->uid = uid;
}

QStringList Addressee::emails() const
{
    QStringList result;
    result.reserve(d->emails.size());
    for (const EmailEntry &email : d->emails)
        result.append(email.address);
    return result;
}

QString Addressee::preferredEmail() const
{
    for (const EmailEntry &email : d->emails) {
        if (email.preferred)
            return email.address;
    }
    return d->emails.isEmpty() ? QString() : d->emails.constFirst().address;
}

void Addressee::insertEmail(const QString &email, bool preferred)
{
    if (email.isEmpty())
        return;
    bool found = false;
    for (EmailEntry &entry : d->emails) {
        if (entry.address == email) {
            entry.preferred = preferred;
            found = true;
        } else if (preferred) {
            entry.preferred = false;
        }
    }
    if (!found)
        d->emails.append(EmailEntry{email, {}, preferred, {}});
}

void Addressee::removeEmail(const QString &email)
{
    d->emails.removeIf([&email](const EmailEntry &entry) { return entry.address == email; });
}

void Addressee::setEmails(const QStringList &emails)
{
    d->emails.clear();
    d->emails.reserve(emails.size());
    for (const QString &email : emails) {
        if (!email.isEmpty())
            d->emails.append(EmailEntry{email, {}, false, {}});
    }
}

PhoneNumber::List Addressee::phoneNumbers() const
{
    return d->phoneNumbers;
}

void Addressee::insertPhoneNumber(const PhoneNumber &number)
{
    for (PhoneNumber &existing : d->phoneNumbers) {
        if (existing.number() == number.number()) {
            existing = number;
            return;
        }
    }
    d->phoneNumbers.append(number);
}

void Addressee::removePhoneNumber(const PhoneNumber &number)
{
    d->phoneNumbers.removeIf([&number](const PhoneNumber &existing) {
        return existing.number() == number.number();
    });
}

void Addressee::setPhoneNumbers(const PhoneNumber::List &numbers)
{
    d->phoneNumbers = numbers;
}

Picture Addressee::photo() const
{
    return d->photo;
}

void Addressee::setPhoto(const Picture &photo)
{
    d->photo = photo;
}

VCardProperty::List Addressee::customProperties() const
{
    return d->customProperties;
}

void Addressee::insertCustomProperty(const VCardProperty &property)
{
    if (!property.isEmpty())
        d->customProperties.append(property);
}

void Addressee::setCustomProperties(const VCardProperty::List &properties)
{
    d->customProperties = properties;
}

QStringList Addressee::customValues(const QString &name) const
{
    QStringList values;
    for (const VCardProperty &property : d->customProperties) {
        if (property.name().compare(name, Qt::CaseInsensitive) == 0)
            values.append(property.value());
    }
    return values;
}

bool Addressee::operator==(const Addressee &other) const
{
    return d == other.d || *d == *other.d;
}

} // namespace VxContacts
