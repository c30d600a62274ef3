// SPDX-License-Identifier: LGPL-2.1-or-later
// Uses every type and member of org.vantor.people, for qmllint to check against the
// module's type information.
import QtQuick
import org.vantor.people 1.0

Item {
    id: root

    property int otherAction: ActionType.OtherAction
    property var kinds: [ActionType.TextChatAction, ActionType.AudioCallAction, ActionType.VideoCallAction,
                         ActionType.SendEmailAction, ActionType.SendFileAction]

    PersonsModel {
        id: persons
        onModelInitialized: success => console.log("initialised", success, persons.isInitialized)
    }

    PersonsSortFilterProxyModel {
        id: proxy
        sourceModel: persons
        requiredProperties: ["email", "phoneNumber"]
        Component.onCompleted: sort(0, Qt.DescendingOrder)
    }

    PersonData {
        id: person
        personUri: String(persons.get(0, PersonsModel.PersonUriRole))
        onPersonChanged: console.log(personUri, person.person ? person.person.name : "")
        onPhotoImageProviderUriChanged: avatar.source = photoImageProviderUri
    }

    PersonActions {
        id: actions
        personUri: person.personUri
        onPersonChanged: console.log(count)
        onCountChanged: if (count > 0) triggerAction(0)
        onActionFailed: (row, message) => console.log(row, message)
    }

    Image {
        id: avatar
    }

    PersonContacts {
        id: contacts
        personUri: person.personUri
        onPersonUriChanged: console.log(personUri, name, email, phoneNumber, count)
        onContactsChanged: console.log(contactUri(0), errorString())
    }

    ContactEditor {
        id: editor
        contactUri: contacts.contactUri(0)
        onFieldsChanged: console.log(formattedName, givenName, familyName, emails, phoneNumbers, street, postalCode,
                                     locality, region, country, organization, title, note, photoFile, editable)
        onErrorStringChanged: console.log(errorString)
    }

    Duplicates {
        id: duplicates
        model: persons
        rules: Duplicates.NameRule | Duplicates.EmailRule | Duplicates.PhoneRule | Duplicates.SimilarNameRule
        onRunningChanged: console.log(running, count, errorString)
    }

    Text {
        text: {
            const p = person.person;
            return p ? [p.name, p.presenceIconName, p.isEditable, p.contactCustomProperty("email")].join(" ") : "";
        }
    }

    function editAndMerge(): bool {
        editor.revert();
        duplicates.search();
        return editor.save() && editor.remove() && duplicates.merge(0) && duplicates.markApart(0)
            && duplicates.markCardApart(0, 1) && contacts.unmerge(0) && contacts.markApart(0, 1);
    }

    function addAndRemove(vcard: string, uri: string): bool {
        return PersonPluginManager.addContact({ "vcard": vcard }) && PersonPluginManager.deleteContact(uri)
            && person.person !== null && person.person.setContactCustomProperty("vcard", vcard)
            && proxy.rowCount() > 0 && actions.count >= 0 && root.otherAction === 100 && root.kinds.length === 5;
    }
}
