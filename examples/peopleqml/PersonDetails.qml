// SPDX-License-Identifier: LGPL-2.1-or-later
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import org.vantor.people 1.0

// The selected person whole: picture, name, the actions the action plug-ins offer, and
// every field of each contact the person is made of, with its source and file. Follows
// edits, merges and unmerges of the person as they happen.
Pane {
    id: details

    property alias personUri: contacts.personUri
    readonly property alias name: contacts.name
    readonly property alias contacts: contacts
    readonly property alias actions: actions

    signal editRequested(string contactUri)
    signal deleteRequested()
    signal failed(string message)

    // Return in the list moves the focus here, onto the page rather than onto its first
    // button: some platforms press a focused button on the release of that same Return.
    // Tab goes on to the buttons.
    function takeFocus() {
        details.forceActiveFocus(Qt.OtherFocusReason);
    }
    focusPolicy: Qt.StrongFocus

    PersonContacts {
        id: contacts
        objectName: "personContacts"
    }

    PersonData {
        id: person
        personUri: contacts.personUri
    }

    PersonActions {
        id: actions
        objectName: "personActions"
        personUri: contacts.personUri
        onActionFailed: (row, message) => details.failed(message)
    }

    Label {
        anchors.centerIn: parent
        visible: contacts.count === 0
        text: qsTr("Select a person")
        opacity: 0.7
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        visible: contacts.count > 0
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 12

            RowLayout {
                spacing: 16
                Avatar {
                    objectName: "detailsAvatar"
                    implicitWidth: 96
                    implicitHeight: 96
                    source: person.person ? person.photoImageProviderUri : ""
                    name: contacts.name
                }
                Label {
                    objectName: "detailsName"
                    Layout.fillWidth: true
                    text: contacts.name
                    textFormat: Text.PlainText
                    font.pixelSize: 24
                    font.bold: true
                    wrapMode: Text.Wrap
                    Accessible.name: text
                }
            }

            // Several actions may share a text ("Send e-mail" per address): the label
            // beside each says which address or number it is for.
            GridLayout {
                objectName: "detailsActions"
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 6
                Repeater {
                    id: actionButtons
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
                        leftPadding: 12
                        rightPadding: 12
                        Accessible.name: model.toolTip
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
                        Layout.fillWidth: true
                        text: toolTip
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        opacity: 0.7
                    }
                }
            }

            RowLayout {
                spacing: 8
                Button {
                    id: editButton
                    objectName: "editButton"
                    text: qsTr("Edit")
                    icon.name: "document-edit"
                    leftPadding: 12
                    rightPadding: 12
                    enabled: contacts.count > 0
                    Accessible.name: qsTr("Edit %1").arg(contacts.name)
                    onClicked: details.editRequested(contacts.contactUri(0))
                }
                Button {
                    objectName: "deleteButton"
                    text: qsTr("Delete…")
                    icon.name: "edit-delete"
                    leftPadding: 12
                    rightPadding: 12
                    Accessible.name: qsTr("Delete %1").arg(contacts.name)
                    onClicked: details.deleteRequested()
                }
            }

            Repeater {
                objectName: "detailsContacts"
                model: contacts
                ContactFieldsView {
                    Layout.fillWidth: true
                    merged: contacts.count > 1
                    onEditRequested: uri => details.editRequested(uri)
                    onUnmergeRequested: row => {
                        if (!contacts.unmerge(row))
                            details.failed(qsTr("Not taken out of the person: %1").arg(contacts.errorString()));
                    }
                    onApartRequested: row => {
                        // Not the same person as any other contact here: remembered, then taken out.
                        for (let other = 0; other < contacts.count; ++other) {
                            if (other !== row && !contacts.markApart(row, other)) {
                                details.failed(contacts.errorString());
                                return;
                            }
                        }
                        if (!contacts.unmerge(row))
                            details.failed(qsTr("Not taken out of the person: %1").arg(contacts.errorString()));
                    }
                }
            }
        }
    }
}
