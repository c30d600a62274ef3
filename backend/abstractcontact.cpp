// SPDX-License-Identifier: LGPL-2.1-or-later
#include "abstractcontact.h"

#include <QtCore/QCoreApplication>

using namespace Amicor;

// Defines the keys by which a contact's properties are read, the prefix test that tells list keys
// from the others, and the load-time registration of the contact handle types with Qt's meta-type
// system. The keys are themselves built during static initialisation, so static objects in other
// source files can't rely on finding them ready.
const QString AbstractContact::NameProperty = QStringLiteral("name");
const QString AbstractContact::EmailProperty = QStringLiteral("email");
const QString AbstractContact::PhoneNumberProperty = QStringLiteral("phoneNumber");
const QString AbstractContact::AllPhoneNumbersProperty = QStringLiteral("all-phoneNumber");
const QString AbstractContact::AllEmailsProperty = QStringLiteral("all-email");
const QString AbstractContact::PictureProperty = QStringLiteral("picture");
const QString AbstractContact::GroupsProperty = QStringLiteral("all-groups");
const QString AbstractContact::PresenceProperty = QStringLiteral("presence");
const QString AbstractContact::VCardProperty = QStringLiteral("vcard");
const QString AbstractContact::VCardTextProperty = QStringLiteral("vcardText");
const QString AbstractContact::VCardEntryProperty = QStringLiteral("vcardEntry");

AbstractContact::AbstractContact() = default;
AbstractContact::~AbstractContact() = default;

bool AbstractContact::isListKey(const QString &key)
{
    // Looks at the prefix alone: "all-email" gives true, "email" and "All-email" give false, and
    // an unknown "all-x" still gives true.
    return key.startsWith(QLatin1String("all-"));
}

// Register the handle types under their public names as soon as the library loads,
// so that string-based lookups and queued signals know them before first use.
static void registerContactTypes()
{
    // String lookups compare text, so this must match the fully qualified spelling used in signal
    // signatures.
    qRegisterMetaType<AbstractContact::Ptr>("Amicor::AbstractContact::Ptr");
    qRegisterMetaType<AbstractContact::List>("Amicor::AbstractContact::List");
}
Q_CONSTRUCTOR_FUNCTION(registerContactTypes)
