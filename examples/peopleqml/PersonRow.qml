// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import org.vantor.people 1.0

// One person in the list: the name and, under it, what tells two persons of one name
// apart (an e-mail address or a number, and how many contacts a merged person has).
ItemDelegate {
    id: row
    // "display" is also a button property, so the roles come through "model".
    required property int index
    required property var model
    required property bool selected
    readonly property string personUri: model.personUri
    readonly property string detail: {
        const parts = [];
        const reach = contacts.email.length > 0 ? contacts.email : contacts.phoneNumber;
        if (reach.length > 0)
            parts.push(reach);
        if (contacts.count > 1)
            parts.push(qsTr("%n contact(s)", "", contacts.count));
        return parts.join(" · ");
    }

    width: ListView.view.width
    highlighted: selected
    text: model.display
    Accessible.name: detail.length > 0 ? text + ", " + detail : text

    PersonContacts {
        id: contacts
        personUri: row.personUri
    }

    contentItem: RowLayout {
        spacing: 12
        Avatar {
            source: row.model.photoImageProviderUri
            name: row.text
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            Label {
                objectName: "rowName"
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Label {
                objectName: "rowDetail"
                Layout.fillWidth: true
                visible: text.length > 0
                text: row.detail
                textFormat: Text.PlainText
                elide: Text.ElideRight
                opacity: 0.7
                font.pixelSize: row.font.pixelSize * 0.85
            }
        }
    }
}
