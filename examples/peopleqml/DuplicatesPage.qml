// SPDX-License-Identifier: LGPL-2.1-or-later
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import org.vantor.people 1.0

// Persons that seem to be one human being, by the rules the user picks: each group with
// its cards (e-mail, number, source, and why they match), merged with one button or told
// apart, as a whole or card by card.
Page {
    id: page

    required property PersonsModel persons
    readonly property alias duplicates: duplicates

    signal done()
    signal failed(string message)

    title: qsTr("Duplicates")

    function rules(): int {
        return (nameRule.checked ? Duplicates.NameRule : 0) | (emailRule.checked ? Duplicates.EmailRule : 0)
             | (phoneRule.checked ? Duplicates.PhoneRule : 0) | (similarRule.checked ? Duplicates.SimilarNameRule : 0)
             | (nicknameRule.checked ? Duplicates.NicknameRule : 0);
    }

    Duplicates {
        id: duplicates
        objectName: "duplicates"
        model: page.persons
        rules: page.rules()
        onRulesChanged: search()
        onErrorStringChanged: if (errorString.length > 0) page.failed(errorString)
        Component.onCompleted: search()
    }

    Keys.onEscapePressed: page.done()

    header: ToolBar {
        topPadding: 4
        bottomPadding: 4
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            Button {
                text: qsTr("Back")
                icon.name: "go-previous"
                leftPadding: 12
                rightPadding: 12
                Accessible.name: qsTr("Back to the list")
                onClicked: page.done()
            }
            Label {
                text: qsTr("Same person by:")
            }
            CheckBox { id: nameRule; objectName: "nameRule"; text: qsTr("Name"); checked: true; Accessible.name: qsTr("Same name") }
            CheckBox { id: emailRule; objectName: "emailRule"; text: qsTr("E-mail"); checked: true; Accessible.name: qsTr("Same e-mail address") }
            CheckBox { id: phoneRule; objectName: "phoneRule"; text: qsTr("Phone"); checked: true; Accessible.name: qsTr("Same phone number") }
            CheckBox { id: similarRule; objectName: "similarRule"; text: qsTr("Similar name"); Accessible.name: qsTr("Similar name") }
            CheckBox { id: nicknameRule; objectName: "nicknameRule"; text: qsTr("Nickname"); Accessible.name: qsTr("Same person by nickname") }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                Layout.preferredHeight: 28
                Layout.preferredWidth: 28
                running: duplicates.running
                visible: running
            }
        }
    }

    ListView {
        id: groups
        objectName: "groupList"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        spacing: 12
        model: duplicates
        ScrollBar.vertical: ScrollBar {}

        Label {
            anchors.centerIn: parent
            visible: groups.count === 0 && !duplicates.running
            text: qsTr("No duplicates found")
            textFormat: Text.PlainText
            opacity: 0.7
        }

        delegate: Frame {
            id: group
            required property int index
            required property var names
            required property var cards
            required property var reasons
            width: ListView.view.width - 12

            ColumnLayout {
                anchors.fill: parent
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "groupNames"
                        Layout.fillWidth: true
                        text: group.names.join(" · ")
                        textFormat: Text.PlainText
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Button {
                        objectName: "mergeButton"
                        text: qsTr("Merge")
                        highlighted: true
                        leftPadding: 12
                        rightPadding: 12
                        Accessible.name: qsTr("Merge %1").arg(group.names.join(", "))
                        onClicked: if (!duplicates.merge(group.index)) page.failed(qsTr("Could not merge these persons."))
                    }
                    Button {
                        objectName: "groupApartButton"
                        text: qsTr("Not the same person")
                        leftPadding: 12
                        rightPadding: 12
                        Accessible.name: qsTr("%1 are different people").arg(group.names.join(", "))
                        onClicked: if (!duplicates.markApart(group.index)) page.failed(duplicates.errorString)
                    }
                }
                Repeater {
                    model: group.cards
                    RowLayout {
                        id: card
                        required property int index
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                objectName: "cardName"
                                Layout.fillWidth: true
                                text: card.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                            }
                            Label {
                                objectName: "cardDetail"
                                Layout.fillWidth: true
                                text: [card.modelData.email, card.modelData.phoneNumber].filter(part => part.length > 0).join(" · ")
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                visible: text.length > 0
                                opacity: 0.8
                            }
                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.file.length > 0 ? card.modelData.source + " · " + card.modelData.file : card.modelData.source
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                opacity: 0.6
                                font.italic: true
                            }
                            Label {
                                objectName: "cardReasons"
                                Layout.fillWidth: true
                                text: qsTr("Matches by: %1").arg(card.modelData.reasons.join(", "))
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                opacity: 0.6
                            }
                        }
                        Button {
                            objectName: "cardApartButton"
                            text: qsTr("Not the same person")
                            leftPadding: 12
                            rightPadding: 12
                            Accessible.name: qsTr("%1 is not the same person as the others").arg(card.modelData.name)
                            onClicked: if (!duplicates.markCardApart(group.index, card.index)) page.failed(duplicates.errorString)
                        }
                    }
                }
            }
        }
    }
}
