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

    PersonsModel {
        id: persons
    }

    PersonsSortFilterProxyModel {
        id: sortedPersons
        sourceModel: persons
        filterCaseSensitivity: Qt.CaseInsensitive
        sortCaseSensitivity: Qt.CaseInsensitive
        isSortLocaleAware: true
        Component.onCompleted: sort(0)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.preferredWidth: 280
            Layout.fillHeight: true
            color: window.palette.base

            ColumnLayout {
                anchors.fill: parent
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
                    delegate: PersonRow {}
                    ScrollBar.vertical: ScrollBar {}

                    Label {
                        anchors.centerIn: parent
                        visible: personList.count === 0
                        text: search.text.length > 0 ? qsTr("Nobody matches") : qsTr("No people yet")
                        opacity: 0.7
                    }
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
