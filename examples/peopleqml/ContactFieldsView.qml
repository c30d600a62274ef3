// SPDX-License-Identifier: LGPL-2.1-or-later
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Every field of one contact of a person, under a line that names its source and file.
// A contact of a merged person can be edited, taken out, or told apart from the others.
ColumnLayout {
    id: view

    required property int index
    required property string contactUri
    required property string name
    required property var emails
    required property var phoneNumbers
    required property var addresses
    required property string organization
    required property string title
    required property string birthday
    required property string note
    required property string source
    required property string file
    required property bool editable
    property bool merged: false

    signal editRequested(string contactUri)
    signal unmergeRequested(int row)
    signal apartRequested(int row)

    // The kinds of a value as people say them ("mobile, work"); nothing for plain ones.
    function kinds(types: var): string {
        const names = {
            "home": qsTr("home"), "work": qsTr("work"), "cell": qsTr("mobile"), "fax": qsTr("fax"),
            "pager": qsTr("pager"), "video": qsTr("video"), "text": qsTr("text"), "internet": ""
        };
        return types.map(type => names[type] !== undefined ? names[type] : (type === "pref" || type === "voice" ? "" : type))
                    .filter(text => text.length > 0).join(", ");
    }
    function withKinds(value: var): string {
        const kind = kinds(value.types);
        return kind.length > 0 ? value.text + " (" + kind + ")" : value.text;
    }

    spacing: 4

    MenuSeparator { Layout.fillWidth: true }

    RowLayout {
        Layout.fillWidth: true
        Label {
            objectName: "contactOrigin"
            Layout.fillWidth: true
            text: view.file.length > 0 ? qsTr("%1 · %2").arg(view.source).arg(view.file) : view.source
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            opacity: 0.7
            font.italic: true
            Accessible.name: qsTr("Source: %1").arg(text)
        }
        Button {
            visible: view.merged && view.editable
            text: qsTr("Edit")
            leftPadding: 12
            rightPadding: 12
            Accessible.name: qsTr("Edit the contact %1").arg(view.name)
            onClicked: view.editRequested(view.contactUri)
        }
        Button {
            visible: view.merged
            text: qsTr("Take out")
            leftPadding: 12
            rightPadding: 12
            Accessible.name: qsTr("Take %1 out of this person").arg(view.name)
            onClicked: view.unmergeRequested(view.index)
        }
        Button {
            visible: view.merged
            text: qsTr("Not the same person")
            leftPadding: 12
            rightPadding: 12
            Accessible.name: qsTr("%1 is not the same person").arg(view.name)
            onClicked: view.apartRequested(view.index)
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 16
        rowSpacing: 4

        component FieldName: Label {
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            textFormat: Text.PlainText
            opacity: 0.7
        }
        component FieldValue: Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Accessible.name: text
        }

        FieldName { text: qsTr("Name"); visible: view.merged }
        FieldValue { objectName: "fieldName"; text: view.name; visible: view.merged }

        FieldName { text: qsTr("E-mail"); visible: view.emails.length > 0 }
        FieldValue {
            objectName: "fieldEmails"
            visible: view.emails.length > 0
            text: view.emails.map(value => view.withKinds(value)).join("\n")
        }

        FieldName { text: qsTr("Phone"); visible: view.phoneNumbers.length > 0 }
        FieldValue {
            objectName: "fieldPhones"
            visible: view.phoneNumbers.length > 0
            text: view.phoneNumbers.map(value => view.withKinds(value)).join("\n")
        }

        FieldName { text: qsTr("Address"); visible: view.addresses.length > 0 }
        FieldValue {
            objectName: "fieldAddresses"
            visible: view.addresses.length > 0
            text: view.addresses.map(value => view.withKinds(value)).join("\n")
        }

        FieldName { text: qsTr("Organisation"); visible: view.organization.length > 0 || view.title.length > 0 }
        FieldValue {
            objectName: "fieldOrganization"
            visible: view.organization.length > 0 || view.title.length > 0
            text: view.title.length > 0 && view.organization.length > 0
                  ? qsTr("%1, %2", "title, organisation").arg(view.title).arg(view.organization)
                  : view.title + view.organization
        }

        FieldName { text: qsTr("Birthday"); visible: view.birthday.length > 0 }
        FieldValue { objectName: "fieldBirthday"; text: view.birthday; visible: view.birthday.length > 0 }

        FieldName { text: qsTr("Note"); visible: view.note.length > 0 }
        FieldValue { objectName: "fieldNote"; text: view.note; visible: view.note.length > 0 }
    }
}
