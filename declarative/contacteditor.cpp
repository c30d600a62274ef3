// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contacteditor.h"

#include "amicordeclarative_debug_p.h"
#include "contactfields_p.h"

#include <abstracteditablecontact.h>
#include <contactcard.h>
#include <contactmonitor.h>
#include <personpluginmanager.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>

namespace
{
// What the editor shows of a card, compared with what it was to write only what changed.
struct Fields {
    QString formattedName;
    QString givenName;
    QString familyName;
    QStringList emails;
    QStringList phoneNumbers;
    // Paired with emails by index, here and in phoneNumberTypes, and nothing ties the two lists
    // together: whoever removes an entry from one must remove it from the other. With emails {a,
    // b} and types {home}, {work}, setting emails to {b} alone would save b as home.
    QVariantList emailTypes;
    QVariantList phoneNumberTypes;
    // Holds just the first address of a card; cardWithChanges() puts it back in front of the
    // others.
    Amicor::ContactCardAddress address;
    QString organization;
    QString title;
    QString note;

    // Used for the original and the edited copy alike, so that after a read the two are equal and
    // no single field counts as changed.
    static Fields of(const Amicor::ContactCard &card)
    {
        Fields fields;
        fields.formattedName = card.formattedName();
        fields.givenName = card.givenName();
        fields.familyName = card.familyName();
        for (const Amicor::ContactCardValue &value : card.emails()) {
            fields.emails.append(value.text);
            // Appended even when the value has no types, as an empty list, to keep both lists the
            // same length.
            fields.emailTypes.append(value.types);
        }
        for (const Amicor::ContactCardValue &value : card.phoneNumbers()) {
            fields.phoneNumbers.append(value.text);
            fields.phoneNumberTypes.append(value.types);
        }
        const QList<Amicor::ContactCardAddress> addresses = card.addresses();
        if (!addresses.isEmpty())
            fields.address = addresses.constFirst();
        fields.organization = card.organization();
        fields.title = card.title();
        fields.note = card.note();
        return fields;
    }
};

// The kinds an editor offers, in the order a card's value is shown by.
const QStringList offeredKinds = {QStringLiteral("cell"), QStringLiteral("home"), QStringLiteral("work")};

// The edited texts with the types given for them; where none are given, each keeps the
// types of the value it replaces at its place.
QList<Amicor::ContactCardValue> valuesOf(const QStringList &texts, const QVariantList &types,
                                         const QList<Amicor::ContactCardValue> &before)
{
    // Given types win over the old ones, even an empty list. A card with two addresses, edited to
    // three non-blank texts with two type entries, gives the third an empty type list, as neither
    // source reaches that far. Type entries beyond the last text are ignored.
    QList<Amicor::ContactCardValue> values;
    for (int i = 0; i < texts.size(); ++i) {
        const QString trimmed = texts.at(i).trimmed();
        // Blanking a text is thus how an entry is deleted; when nothing but blanks is left, the
        // result is empty and the card loses its last value.
        if (trimmed.isEmpty())
            continue;
        const int at = values.size();
        values.append({trimmed, i < types.size() ? types.at(i).toStringList()
                                                 : at < before.size() ? before.at(at).types : QStringList()});
    }
    return values;
}
} // namespace

// The state behind one editor: card is the full card as last read or saved, original the shown
// part of it, and fields what the user has edited since. The three are replaced together, in
// revert() and after a successful save(), or changes would be measured against the wrong base.
class ContactEditorPrivate
{
public:
    QString contactUri;
    Amicor::ContactCard card;
    Fields original;
    Fields fields;
    // Merely the location of a photo still to be taken over; the file is checked and read at save
    // time.
    QUrl photoFile;
    QString errorString;

    Amicor::AbstractEditableContact *editableContact() const;
    [[nodiscard]] bool cardWithChanges(Amicor::ContactCard *result);
};

// Null when there is no monitor, when the monitor has no contact, or when the contact's class
// can't be edited. The bare pointer keeps nothing alive, so callers use it at once and don't store
// it.
Amicor::AbstractEditableContact *ContactEditorPrivate::editableContact() const
{
    const QSharedPointer<Amicor::ContactMonitor> monitor = ContactFields::monitor(contactUri);
    const Amicor::AbstractContact::Ptr contact = monitor ? monitor->contact() : Amicor::AbstractContact::Ptr();
    return dynamic_cast<Amicor::AbstractEditableContact *>(contact.data());
}

// Merges the edited fields into a copy of the card. On failure it sets errorString and leaves the
// result untouched; the editor's card and fields are not altered either way, so the user can
// correct the input and try again.
bool ContactEditorPrivate::cardWithChanges(Amicor::ContactCard *result)
{
    // Starting from the whole card, not an empty one, carries over the properties that the editor
    // doesn't show.
    Amicor::ContactCard edited = card;
    // Compared as typed, trimmed when written: "Ada " against "Ada" counts as a change, yet "Ada"
    // is what gets written.
    if (fields.formattedName != original.formattedName)
        edited.setFormattedName(fields.formattedName.trimmed());
    if (fields.givenName != original.givenName)
        edited.setGivenName(fields.givenName.trimmed());
    if (fields.familyName != original.familyName)
        edited.setFamilyName(fields.familyName.trimmed());
    // Compared as values: types set from QML come as lists of another kind than the card's.
    const QList<Amicor::ContactCardValue> emails = valuesOf(fields.emails, fields.emailTypes, card.emails());
    // Measured against the card, not the original fields, because trimming and type fallback have
    // already been applied: a space added after an address causes no write.
    if (emails != card.emails())
        edited.setEmails(emails);
    const QList<Amicor::ContactCardValue> numbers = valuesOf(fields.phoneNumbers, fields.phoneNumberTypes, card.phoneNumbers());
    if (numbers != card.phoneNumbers())
        edited.setPhoneNumbers(numbers);
    // The address parts are compared as one, so a new street alone rewrites the first address.
    // Further addresses stay behind it in their order.
    if (fields.address != original.address) {
        QList<Amicor::ContactCardAddress> addresses = card.addresses();
        if (addresses.isEmpty())
            addresses.append(fields.address);
        else
            addresses.first() = fields.address;
        // Clearing the parts removes the address instead of leaving an empty one on the card.
        if (addresses.constFirst().isEmpty())
            addresses.removeFirst();
        edited.setAddresses(addresses);
    }
    if (fields.organization != original.organization)
        edited.setOrganization(fields.organization.trimmed());
    if (fields.title != original.title)
        edited.setTitle(fields.title.trimmed());
    // Unlike the names, the note is kept as typed, with its leading and trailing white space.
    if (fields.note != original.note)
        edited.setNote(fields.note);
    if (!photoFile.isEmpty()) {
        QFile file(photoFile.toLocalFile());
        // A URL that is not a local file gives an empty path and is turned away here, with the
        // message about the file type.
        const QString mimeType = QMimeDatabase().mimeTypeForFile(file.fileName()).name();
        if (mimeType != QLatin1String("image/jpeg") && mimeType != QLatin1String("image/png")) {
            errorString = QCoreApplication::translate("ContactEditor", "The photo must be a JPEG or PNG file.");
            return false;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            errorString = QCoreApplication::translate("ContactEditor", "The photo could not be read: %1").arg(file.errorString());
            return false;
        }
        edited.setPhoto(file.readAll(), mimeType);
    }
    // Checked on the merged card, so a card that came without a name is refused too, even if the
    // name was never touched.
    if (edited.formattedName().trimmed().isEmpty()) {
        errorString = QCoreApplication::translate("ContactEditor", "A contact needs a name.");
        return false;
    }
    *result = edited;
    return true;
}

ContactEditor::ContactEditor(QObject *parent)
    : QObject(parent)
    , d_ptr(new ContactEditorPrivate)
{
}

// Defined here, where ContactEditorPrivate is complete, as QScopedPointer needs the full type to
// delete it.
ContactEditor::~ContactEditor() = default;

QString ContactEditor::contactUri() const
{
    return d_ptr->contactUri;
}

void ContactEditor::setContactUri(const QString &uri)
{
    Q_D(ContactEditor);
    if (uri == d->contactUri)
        return;
    d->contactUri = uri;
    // Read before contactUriChanged goes out, so handlers of that signal already find the new
    // contact's fields. Setting the same URI again reads nothing; call revert() for that.
    revert();
    Q_EMIT contactUriChanged();
}

bool ContactEditor::isEditable() const
{
    Q_D(const ContactEditor);
    // A new contact counts as editable without asking whether a source will take it; save() finds
    // that out.
    return d->contactUri.isEmpty() || d->editableContact();
}

void ContactEditor::revert()
{
    Q_D(ContactEditor);
    if (d->contactUri.isEmpty()) {
        d->card = Amicor::ContactCard();
    } else {
        const QSharedPointer<Amicor::ContactMonitor> monitor = ContactFields::monitor(d->contactUri);
        d->card = ContactFields::card(d->contactUri, monitor ? monitor->contact() : Amicor::AbstractContact::Ptr());
    }
    // One read fills both copies, which is what drops the unsaved edits. The pending photo has to
    // be cleared separately, as it is not part of the fields.
    d->original = d->fields = Fields::of(d->card);
    d->photoFile.clear();
    Q_EMIT fieldsChanged();
}

bool ContactEditor::save()
{
    Q_D(ContactEditor);
    Amicor::ContactCard edited;
    // When this fails, errorString is already set and neither branch below runs, so the specific
    // message reaches the user.
    bool saved = d->cardWithChanges(&edited);
    if (saved && d->contactUri.isEmpty()) {
        saved = Amicor::PersonPluginManager::addContact({{Amicor::AbstractContact::VCardProperty, edited.toVCard()}});
        if (!saved)
            d->errorString = QCoreApplication::translate("ContactEditor", "No contact source took the new contact.");
    } else if (saved) {
        Amicor::AbstractEditableContact *contact = d->editableContact();
        // Looked up anew at each save, as the contact may have gone or changed since it was read.
        // The source gets the complete card as vCard text, not a list of differences.
        saved = contact && contact->setPropertyValue(Amicor::AbstractContact::VCardProperty, edited.toVCard());
        if (!saved)
            d->errorString = QCoreApplication::translate("ContactEditor", "The contact could not be written.");
    }
    if (!saved) {
        qCWarning(lcPeopleDeclarative) << "ContactEditor: not saved:" << d->errorString;
        Q_EMIT errorStringChanged();
        return false;
    }
    // A saved new contact leaves the editor ready for the next one; an edited one is
    // read back when its source announces the change.
    d->card = edited;
    // What was saved becomes the new base. After a title goes from "A" to "B", setting it back to
    // "A" must count as a change; against the old base it would not be written.
    d->original = d->fields;
    // Otherwise each later save would read the file and set the photo again.
    d->photoFile.clear();
    return true;
}

bool ContactEditor::remove()
{
    Q_D(ContactEditor);
    // The empty URI of a new contact is refused before the plug-in manager is asked. After a
    // successful deletion the editor keeps its URI and fields.
    if (d->contactUri.isEmpty() || !Amicor::PersonPluginManager::deleteContact(d->contactUri)) {
        d->errorString = QCoreApplication::translate("ContactEditor", "The contact could not be deleted.");
        Q_EMIT errorStringChanged();
        return false;
    }
    return true;
}

QString ContactEditor::kindOf(const QStringList &types)
{
    // The text is left empty because just the types matter to this question; typesWithKind() does
    // the same.
    return Amicor::ContactCardValue{QString(), types}.kind(offeredKinds);
}

QStringList ContactEditor::typesWithKind(const QStringList &types, const QString &kind, bool preferred)
{
    return Amicor::ContactCardValue{QString(), types}.typesWithKind(kind, preferred, offeredKinds);
}

QString ContactEditor::errorString() const
{
    return d_ptr->errorString;
}

QUrl ContactEditor::photoFile() const
{
    return d_ptr->photoFile;
}

void ContactEditor::setPhotoFile(const QUrl &value)
{
    Q_D(ContactEditor);
    if (d->photoFile == value)
        return;
    d->photoFile = value;
    Q_EMIT fieldsChanged();
}

// The field accessors: each setter changes the edited field and announces it.
#define AMICOR_EDITOR_FIELD(Type, getter, setter, member)                                                                \
    Type ContactEditor::getter() const { return d_ptr->fields.member; }                                                  \
    void ContactEditor::setter(const Type &value)                                                                        \
    {                                                                                                                    \
        if (d_ptr->fields.member == value)                                                                               \
            return;                                                                                                      \
        d_ptr->fields.member = value;                                                                                    \
        Q_EMIT fieldsChanged();                                                                                          \
    }

// The last argument may be a path, which lets five setters share one address. Setting an equal
// value emits nothing, which stops QML bindings from looping. A further field also needs a member
// in Fields, a line in Fields::of() and a comparison in cardWithChanges(), or its edits are never
// saved.
AMICOR_EDITOR_FIELD(QString, formattedName, setFormattedName, formattedName)
AMICOR_EDITOR_FIELD(QString, givenName, setGivenName, givenName)
AMICOR_EDITOR_FIELD(QString, familyName, setFamilyName, familyName)
AMICOR_EDITOR_FIELD(QStringList, emails, setEmails, emails)
AMICOR_EDITOR_FIELD(QStringList, phoneNumbers, setPhoneNumbers, phoneNumbers)
AMICOR_EDITOR_FIELD(QVariantList, emailTypes, setEmailTypes, emailTypes)
AMICOR_EDITOR_FIELD(QVariantList, phoneNumberTypes, setPhoneNumberTypes, phoneNumberTypes)
AMICOR_EDITOR_FIELD(QString, street, setStreet, address.street)
AMICOR_EDITOR_FIELD(QString, postalCode, setPostalCode, address.postalCode)
AMICOR_EDITOR_FIELD(QString, locality, setLocality, address.locality)
AMICOR_EDITOR_FIELD(QString, region, setRegion, address.region)
AMICOR_EDITOR_FIELD(QString, country, setCountry, address.country)
AMICOR_EDITOR_FIELD(QString, organization, setOrganization, organization)
AMICOR_EDITOR_FIELD(QString, title, setTitle, title)
AMICOR_EDITOR_FIELD(QString, note, setNote, note)

#undef AMICOR_EDITOR_FIELD
