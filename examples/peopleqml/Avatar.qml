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
        // No sourceSize: the provider answers the picture at its own size, and the item
        // scales it smoothly (the provider's scaling is the fast, blocky kind).
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
    }
}
