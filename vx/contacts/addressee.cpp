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
    // The static holds a reference of its own, so no entry is ever the sole owner of this object:
    // the first write through an entry's d detaches to a separate copy, and this one stays empty.
    static const QSharedDataPointer<AddresseePrivate> empty(new AddresseePrivate);
    return empty;
}
} // namespace

// Copies the four packed views into strings of their own, so the result stays valid when texts
// changes later.
VCardProperty AddresseePrivate::customProperty(qsizetype property) const
{
    VCardProperty result;
    result.m_group = customPart(property, CustomGroup).toString();
    result.m_name = customPart(property, CustomName).toString();
    result.m_parameters = customPart(property, CustomParameters).toString();
    result.m_value = customPart(property, CustomValue).toString();
    return result;
}

void AddresseePrivate::appendCustom(QStringView group, QStringView name, QStringView parameters, QStringView value)
{
    // The interpreted texts come first, so the custom ones start at a fixed index.
    if (texts.count() < TextCount)
        texts.resize(TextCount);
    // The order has to match CustomPart, because customPart() looks for a text at TextCount +
    // property * 4 + part. For an entry without texts, the resize gives 9 texts and the append 13,
    // with the group at index 9 and the value at 12.
    const QStringView parts[CustomPartCount] = {group, name, parameters, value};
    texts.append(parts, CustomPartCount);
}

Addressee::Addressee()
    : d(sharedEmpty())
{
}

// Defaulted here because the header only forward-declares AddresseePrivate, and copying or
// destroying d needs the complete type.
Addressee::Addressee(const Addressee &other) = default;
Addressee::Addressee(Addressee &&other) noexcept = default;
Addressee &Addressee::operator=(const Addressee &other) = default;
Addressee &Addressee::operator=(Addressee &&other) noexcept = default;
Addressee::~Addressee() = default;

bool Addressee::isEmpty() const
{
    return d->isEmpty();
}

// Reads the same field as formattedName(). It is a QString outside the packed texts, so returning
// it shares the string and copies no characters.
QString Addressee::realName() const
{
    return d->formattedName;
}

QString Addressee::formattedName() const
{
    return d->formattedName;
}

// Writing through the non-const d detaches first, so entries that shared the data keep their old
// name.
void Addressee::setFormattedName(const QString &name)
{
    d->formattedName = name;
}

QString Addressee::familyName() const
{
    return d->text(AddresseePrivate::FamilyName);
}

void Addressee::setFamilyName(const QString &name)
{
    d->setText(AddresseePrivate::FamilyName, name);
}

QString Addressee::givenName() const
{
    return d->text(AddresseePrivate::GivenName);
}

// On an entry without texts, "Ann" goes to index 1 and the family name before it is filled in as
// empty, so the stored ends are 0 and 3.
void Addressee::setGivenName(const QString &name)
{
    d->setText(AddresseePrivate::GivenName, name);
}

QString Addressee::additionalName() const
{
    return d->text(AddresseePrivate::AdditionalName);
}

void Addressee::setAdditionalName(const QString &name)
{
    d->setText(AddresseePrivate::AdditionalName, name);
}

QString Addressee::prefix() const
{
    return d->text(AddresseePrivate::Prefix);
}

void Addressee::setPrefix(const QString &prefix)
{
    d->setText(AddresseePrivate::Prefix, prefix);
}

QString Addressee::suffix() const
{
    return d->text(AddresseePrivate::Suffix);
}

void Addressee::setSuffix(const QString &suffix)
{
    d->setText(AddresseePrivate::Suffix, suffix);
}

QString Addressee::nickName() const
{
    return d->text(AddresseePrivate::NickName);
}

void Addressee::setNickName(const QString &name)
{
    d->setText(AddresseePrivate::NickName, name);
}

QString Addressee::organization() const
{
    return d->text(AddresseePrivate::Organization);
}

void Addressee::setOrganization(const QString &organization)
{
    d->setText(AddresseePrivate::Organization, organization);
}

QStringList Addressee::organizationalUnits() const
{
    return d->organizationalUnits;
}

// The number of units varies, so they have a list of their own instead of a fixed index in the
// packed texts.
void Addressee::setOrganizationalUnits(const QStringList &units)
{
    d->organizationalUnits = units;
}

QString Addressee::note() const
{
    return d->text(AddresseePrivate::Note);
}

void Addressee::setNote(const QString &note)
{
    d->setText(AddresseePrivate::Note, note);
}

QString Addressee::uid() const
{
    return d->text(AddresseePrivate::Uid);
}

void Addressee::setUid(const QString &uid)
{
    d->setText(AddresseePrivate::Uid, uid);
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
    // The first marked entry in list order wins. With a unmarked and b marked the result is b;
    // with neither marked it is a.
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
    // The loop goes on after a match, because later entries may still carry the mark. If a is
    // marked and b is not, inserting b as preferred leaves only b marked, while inserting a as not
    // preferred leaves no mark at all. A known address keeps its types and extras.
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
    // Repeats are not looked for here, unlike in insertEmail(): an address listed twice is stored
    // twice.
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
    // Numbers match by exact text, so "555-0100" and "5550100" are two entries. A match is
    // replaced whole, types and group included, but keeps its place in the list.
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
    VCardProperty::List properties;
    // Counts groups of four behind the nine interpreted texts: 17 texts give (17 - 9) / 4 = 2
    // properties.
    const qsizetype count = d->customCount();
    properties.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        properties.append(d->customProperty(i));
    return properties;
}

// Properties with a name already present are added beside the old ones, which is why
// customValues() returns a list.
void Addressee::insertCustomProperty(const VCardProperty &property)
{
    if (!property.isEmpty())
        d->appendCustom(property.m_group, property.m_name, property.m_parameters, property.m_value);
}

void Addressee::setCustomProperties(const VCardProperty::List &properties)
{
    // Cuts the packed texts back to at most the nine interpreted ones, so names, note and UID
    // survive.
    d->clearCustom();
    for (const VCardProperty &property : properties)
        insertCustomProperty(property);
}

QStringList Addressee::customValues(const QString &name) const
{
    QStringList values;
    const qsizetype count = d->customCount();
    for (qsizetype i = 0; i < count; ++i) {
        // Compares the name as a view, so only the values that match are copied into strings.
        if (d->customPart(i, AddresseePrivate::CustomName).compare(name, Qt::CaseInsensitive) == 0)
            values.append(d->customPart(i, AddresseePrivate::CustomValue).toString());
    }
    return values;
}

bool Addressee::operator==(const Addressee &other) const
{
    // Entries that share their data are equal without a look at the fields. Otherwise the contents
    // decide, and the order of e-mails, numbers and custom properties counts.
    return d == other.d || *d == *other.d;
}

} // namespace VxContacts
