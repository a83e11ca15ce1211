import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// One tab of the sidebar: its symbol and title on a rounded highlight (selected or hovered).
T.AbstractButton {
    id: control
    property string symbol
    property string title
    property bool isSelected: false
    readonly property bool isHovering: hovered

    hoverEnabled: true
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 16

    background: Rectangle {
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
            spacing: 11

            SymbolIcon {
                name: control.symbol
                size: 22
            }
            Text {
                text: control.title
                font.pointSize: 13.5 * 0.75 // 13.5 px at 96 dpi
                font.weight: control.isSelected ? Font.DemiBold : Font.Medium
                color: Palette.primary
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
        }
    }
}
