// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtQuick.Controls

// A person's picture from the avatar provider, or their initial while there is none.
Rectangle {
    id: avatar

    property string source
    property string name

    implicitWidth: 40
    implicitHeight: 40
    radius: 4
    color: palette.mid
    clip: true

    Label {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        text: avatar.name.length > 0 ? avatar.name.charAt(0).toUpperCase() : "?"
        color: avatar.palette.light
        font.pixelSize: avatar.height * 0.5
        font.bold: true
    }

    Image {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        source: avatar.source
        // One side only: the provider keeps the picture's proportions, the crop squares it.
        sourceSize.width: avatar.width * 2
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
}
