// SPDX-License-Identifier: LGPL-2.1-or-later
import QtQuick
import QtQuick.Controls

// A person's picture from the avatar provider, or their initials on a tile of a colour
// of their own while there is none. The picture is scaled down smoothly, never up: a
// small one stays its size in the middle of the tile.
Rectangle {
    id: avatar

    property string source
    property string name

    // The initials: the first letter of the first and of the last word of the name.
    function initials(text: string): string {
        const words = text.split(" ").filter(word => word.length > 0);
        if (words.length === 0)
            return "?";
        const first = words[0].charAt(0);
        const last = words.length > 1 ? words[words.length - 1].charAt(0) : "";
        return String(first + last).toUpperCase();
    }
    // One colour per name, by the rule of the desktop widgets (PersonAvatar), so that a
    // person looks the same in both apps: the FNV-1a hash of the name's UTF-16 code units
    // without case picks the hue. (JavaScript lower-cases where Qt folds case; they differ
    // for a few letters only.) Left without type annotations: Qt 6.4's qmllint compiles typed
    // functions, and compiling this one crashes it at random.
    function tileColor(text) {
        const folded = text.toLowerCase();
        let hash = 2166136261;
        for (let i = 0; i < folded.length; ++i)
            hash = Math.imul(hash ^ folded.charCodeAt(i), 16777619) >>> 0;
        return Qt.hsva((hash % 360) / 360, 0.45, 0.70, 1);
    }

    implicitWidth: 40
    implicitHeight: 40
    // Square as the photos are, so that tiles and photos line up in one column.
    radius: 3
    color: picture.status === Image.Ready ? "transparent" : tileColor(avatar.name)
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: picture.status === Image.Ready ? qsTr("Photo of %1").arg(avatar.name) : qsTr("Initials of %1").arg(avatar.name)

    Label {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        text: avatar.initials(avatar.name)
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: avatar.height * 0.4
        font.bold: true
    }

    Image {
        id: picture
        objectName: "picture"
        anchors.centerIn: parent
        // No sourceSize: the provider answers the picture at its own size, and the item
        // scales it smoothly (the provider's scaling is the fast, blocky kind).
        readonly property real side: Math.min(avatar.width, avatar.height,
                                              Math.max(1, Math.min(implicitWidth, implicitHeight)))
        width: side
        height: side
        source: avatar.source
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
        asynchronous: false
    }
}
