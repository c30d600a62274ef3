// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One person in the list; the selected one's URI drives the details pane.
ItemDelegate {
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
