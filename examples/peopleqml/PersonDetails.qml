// SPDX-License-Identifier: LGPL-2.1-or-later
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import org.vantor.people 1.0

// The selected person: picture, name, e-mail addresses, phone numbers and the actions
// the action plug-ins offer for them.
Pane {
    id: details

    property alias personUri: person.personUri
    property string name
    property var emails: []
    property var phones: []

    // Each non-empty text once, from a contact's list property or else its single one.
    function texts(list, single) {
        const values = list && list.length > 0 ? list : (single ? [single] : []);
        return values.map(value => String(value).trim())
                     .filter((value, i, all) => value.length > 0 && all.indexOf(value) === i);
    }

    function refresh() {
        const p = person.person;
        name = p ? p.name : "";
        emails = p ? texts(p.contactCustomProperty("all-email"), p.contactCustomProperty("email")) : [];
        phones = p ? texts(p.contactCustomProperty("all-phoneNumber"), p.contactCustomProperty("phoneNumber")) : [];
    }

    PersonData {
        id: person
        // Announced both for another person and for any change of this one's contacts.
        onPhotoImageProviderUriChanged: details.refresh()
    }

    PersonActions {
        id: actions
        objectName: "personActions"
        personUri: person.personUri
    }

    Component.onCompleted: refresh()

    Label {
        anchors.centerIn: parent
        visible: !person.person
        text: qsTr("Select a person")
        opacity: 0.7
    }

    ColumnLayout {
        anchors.fill: parent
        visible: person.person !== null
        spacing: 12

        RowLayout {
            spacing: 16
            Avatar {
                objectName: "detailsAvatar"
                implicitWidth: 96
                implicitHeight: 96
                source: person.person ? person.photoImageProviderUri : ""
                name: details.name
            }
            Label {
                objectName: "detailsName"
                Layout.fillWidth: true
                text: details.name
                font.pixelSize: 24
                font.bold: true
                elide: Text.ElideRight
            }
        }

        GridLayout {
            columns: 2
            columnSpacing: 16
            rowSpacing: 4

            Label {
                Layout.alignment: Qt.AlignTop
                text: qsTr("E-mail")
                opacity: 0.7
                visible: details.emails.length > 0
            }
            Column {
                objectName: "detailsEmails"
                Layout.fillWidth: true
                visible: details.emails.length > 0
                Repeater {
                    model: details.emails
                    Label {
                        required property string modelData
                        text: modelData
                    }
                }
            }

            Label {
                Layout.alignment: Qt.AlignTop
                text: qsTr("Phone")
                opacity: 0.7
                visible: details.phones.length > 0
            }
            Column {
                objectName: "detailsPhones"
                Layout.fillWidth: true
                visible: details.phones.length > 0
                Repeater {
                    model: details.phones
                    Label {
                        required property string modelData
                        text: modelData
                    }
                }
            }
        }

        // Several actions may share a text ("Send e-mail" per address): the tool tip says
        // which address or number each one is for.
        GridLayout {
            objectName: "detailsActions"
            Layout.fillWidth: false
            columns: 2
            columnSpacing: 12
            rowSpacing: 6
            Repeater {
                model: actions
                Button {
                    // "display" is also a button property, so the roles come through "model".
                    required property int index
                    required property var model
                    Layout.row: index
                    Layout.column: 0
                    Layout.fillWidth: true
                    text: model.display
                    icon.name: model.iconName
                    onClicked: actions.triggerAction(index)
                }
            }
            Repeater {
                model: actions
                Label {
                    required property int index
                    required property string toolTip
                    Layout.row: index
                    Layout.column: 1
                    text: toolTip
                    opacity: 0.7
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
