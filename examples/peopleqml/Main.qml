// SPDX-License-Identifier: LGPL-2.1-or-later
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import org.vantor.people 1.0

ApplicationWindow {
    id: window

    width: 820
    height: 520
    visible: true
    title: qsTr("People")

    // One person in the list; the selected one's URI drives the details pane.
    component PersonRow: ItemDelegate {
        id: row
        // "display" is also a button property, so the roles come through "model".
        required property int index
        required property var model
        readonly property string personUri: model.personUri

        width: ListView.view.width
        highlighted: ListView.isCurrentItem
        text: model.display
        onClicked: ListView.view.currentIndex = index

        contentItem: RowLayout {
            spacing: 12
            Avatar {
                source: row.model.photoImageProviderUri
                name: row.text
            }
            Label {
                Layout.fillWidth: true
                text: row.text
                elide: Text.ElideRight
            }
        }
    }

    PersonsModel {
        id: persons
    }

    PersonsSortFilterProxyModel {
        id: sortedPersons
        objectName: "sortedPersons"
        sourceModel: persons
        filterCaseSensitivity: Qt.CaseInsensitive
        sortCaseSensitivity: Qt.CaseInsensitive
        isSortLocaleAware: true
        Component.onCompleted: sort(0)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.preferredWidth: 280
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: 0

            TextField {
                id: search
                objectName: "searchField"
                Layout.fillWidth: true
                Layout.margins: 8
                placeholderText: qsTr("Search")
                onTextChanged: sortedPersons.setFilterFixedString(text)
            }

            ListView {
                id: personList
                objectName: "personList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: sortedPersons
                ScrollBar.vertical: ScrollBar {}

                delegate: PersonRow {}

                Label {
                    anchors.centerIn: parent
                    visible: personList.count === 0
                    text: search.text.length > 0 ? qsTr("Nobody matches") : qsTr("No people yet")
                    color: window.palette.mid
                }
            }
        }

        ToolSeparator {
            orientation: Qt.Vertical
            Layout.fillHeight: true
            padding: 0
        }

        PersonDetails {
            objectName: "personDetails"
            Layout.fillWidth: true
            Layout.fillHeight: true
            personUri: (personList.currentItem as PersonRow)?.personUri ?? ""
        }
    }
}
