import Rizovo
import QtQuick

// One horizontal bar: a faint track and, from the left, `fraction` (clamped to 0…1) of it in `color`.
Item {
    id: root
    Accessible.ignored: true
    property real fraction: 0
    property color color: Palette.ink
    readonly property real clamped: Math.max(0, Math.min(1, fraction))

    implicitHeight: 6
    implicitWidth: 100

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Palette.fade(Palette.primary, 0.14)
        antialiasing: true
    }

    Rectangle {
        objectName: "usageBarFill"
        width: parent.width * root.clamped
        height: parent.height
        radius: height / 2
        color: root.color
        visible: width > 0
        antialiasing: true
    }
}
