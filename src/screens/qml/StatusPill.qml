import Rizovo
import QtQuick
import QtQuick.Layouts

// The keypad link's state: a coloured dot and its Korean label in a capsule.
Rectangle {
    id: root
    readonly property int state: ble ? ble.connectionState : KeypadLink.Disconnected

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 14
    radius: height / 2
    color: Palette.fade(Palette.primary, 0.06)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 7

        // The label carries the state; the dot only repeats it in colour.
        Rectangle {
            Accessible.ignored: true
            width: 7
            height: 7
            radius: 3.5
            color: root.state === KeypadLink.Scanning ? Palette.orange
                 : root.state === KeypadLink.Connected ? Palette.green : Palette.red
        }

        Text {
            objectName: "statusText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: ble ? ble.connectionStateLabel : ""
            font.pointSize: 12.5 * 0.75 // 12.5 px at 96 dpi
            font.weight: Font.Medium
            color: Palette.fade(Palette.primary, 0.75)
        }
    }
}
