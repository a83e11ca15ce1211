import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// A row of a choice list (scripts, system actions, deck actions): symbol, title over detail, and the check
// mark while it is the selected key's binding. A list item to assistive technology, named by its title,
// described by its detail, and checked while marked; pressing it binds at once.
T.ItemDelegate {
    id: control
    property string symbol
    property string title
    property string detail
    property bool marked: false
    property real symbolSize: 26

    hoverEnabled: true
    checkable: false
    checked: marked
    padding: 10
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    implicitHeight: row.implicitHeight + topPadding + bottomPadding
    Accessible.name: title
    Accessible.description: detail
    Accessible.checkable: true
    Accessible.checked: marked
    Accessible.onPressAction: if (enabled) clicked()

    background: Rectangle {
        Accessible.ignored: true
        radius: 12
        antialiasing: true
        color: control.down ? Palette.fade(Palette.primary, 0.10)
             : control.hovered ? Palette.fade(Palette.primary, 0.07) : Palette.fade(Palette.primary, 0.04)
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.fill: parent
            spacing: 10

            SymbolIcon {
                name: control.symbol
                size: control.symbolSize
                visible: control.symbol.length > 0
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    text: control.title
                    font.pointSize: 13.5 * 0.75
                    font.weight: Font.DemiBold
                    color: Palette.primary
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    text: control.detail
                    visible: text.length > 0
                    font.pointSize: 11.5 * 0.75
                    color: Palette.secondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            SymbolIcon {
                objectName: "checkMark"
                name: "checkmark.circle.fill"
                size: 17
                visible: control.marked
            }
        }
    }
}
