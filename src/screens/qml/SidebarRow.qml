import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// One tab of the sidebar: its symbol and title on a rounded highlight (selected or hovered).
// A tab button because Qt Quick's controls report their own role, whatever `Accessible.role` says.
T.TabButton {
    id: control
    property string symbol
    property string title
    property bool isSelected: false
    readonly property bool isHovering: hovered

    hoverEnabled: true
    // The selection is the sidebar's to change: a click never flips `checked` by itself, it only mirrors it.
    checkable: false
    checked: isSelected

    // A page tab named by its title, selected while its screen is in front; pressing it through the
    // accessibility interface selects it like a click.
    Accessible.role: Accessible.PageTab
    Accessible.name: title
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
