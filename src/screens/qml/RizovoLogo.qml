import QtQuick

// A light tile with a miniature keypad: two rows of three keys and a space bar. Lengths are fractions of `size`.
Item {
    id: root
    Accessible.ignored: true
    property real size: 34
    // Whole pixels, and gaps of at least 2: at tray and sidebar sizes a fractional gap blurs the keys into one
    // dark block.
    readonly property real gap: Math.max(2, Math.round(0.036 * size))
    readonly property real key: Math.round((0.68 * size - 2 * gap) / 3)
    readonly property color keyColor: Qt.rgba(0.07, 0.07, 0.08, 1)

    implicitWidth: size
    implicitHeight: size

    // A soft shadow drawn as an offset translucent tile (no blur under the software renderer).
    Rectangle {
        x: 0
        y: 0.02 * root.size
        width: root.size
        height: root.size
        radius: 0.2245 * root.size
        color: Qt.rgba(0, 0, 0, 0.14)
        antialiasing: true
    }

    Rectangle {
        anchors.fill: parent
        radius: 0.2245 * root.size
        color: Qt.rgba(0.957, 0.957, 0.957, 1)
        antialiasing: true

        Column {
            anchors.centerIn: parent
            spacing: root.gap

            Repeater {
                model: 2
                Row {
                    spacing: root.gap
                    Repeater {
                        model: 3
                        Rectangle {
                            width: root.key
                            height: root.key
                            radius: 0.07 * root.size
                            color: root.keyColor
                            antialiasing: true
                        }
                    }
                }
            }

            Rectangle {
                width: 3 * root.key + 2 * root.gap
                height: root.key
                radius: 0.07 * root.size
                color: root.keyColor
                antialiasing: true
            }
        }
    }
}
