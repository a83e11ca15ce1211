import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The profile button at the foot of the sidebar: avatar and display name, styled like a sidebar row.
T.AbstractButton {
    id: control
    property bool isSelected: false
    property url avatar
    property string name
    readonly property bool isHovering: hovered

    hoverEnabled: true
    // A button named by the display name, drawn (and reported) selected while the settings screen is in front.
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.selectable: true
    Accessible.selected: isSelected
    Accessible.onPressAction: if (enabled) clicked()
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 16

    background: Rectangle {
        Accessible.ignored: true
        radius: 12
        color: control.isSelected ? Palette.fade(Palette.grey, 0.28)
             : control.isHovering ? Palette.fade(Palette.grey, 0.14) : "transparent"
        antialiasing: true
    }

    contentItem: Item {
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 10

            AvatarView {
                source: control.avatar
                size: 28
            }
            Text {
                objectName: "userName"
                text: control.name
                font.pointSize: 13.5 * 0.75 // 13.5 px at 96 dpi
                font.weight: Font.Medium
                color: Palette.primary
                maximumLineCount: 1
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}
