import Rizovo
import QtQuick

// The profile picture clipped to a circle, or a grey disc with a person when there is none.
// Decorative: the button around it is named by the display name.
Item {
    id: root
    Accessible.ignored: true
    property url source
    property real size: 28
    readonly property bool hasImage: source.toString().length > 0

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !root.hasImage
        color: Palette.fade(Palette.grey, 0.4)

        Image {
            anchors.centerIn: parent
            width: Math.round(root.size * 0.5)
            height: width
            sourceSize: Qt.size(width, height)
            source: "image://symbol/person.fill?color=" + encodeURIComponent(Qt.rgba(1, 1, 1, 0.9).toString())
        }
    }

    Image {
        anchors.fill: parent
        visible: root.hasImage
        source: root.source
        sourceSize: Qt.size(Math.ceil(root.size), Math.ceil(root.size))
        cache: false
        smooth: true
    }
}
