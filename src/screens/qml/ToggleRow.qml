import Rizovo
import QtQuick
import QtQuick.Layouts

// A setting row: symbol, title over detail, and a switch. Bind `isOn` and handle `toggled`.
RowLayout {
    id: root
    property string symbol
    property string title
    property string detail
    property bool isOn: false
    signal toggled(bool on)

    spacing: 14
    Layout.fillWidth: true
    Layout.topMargin: 6
    Layout.bottomMargin: 6

    SymbolIcon {
        name: root.symbol
        size: 26
    }

    ColumnLayout {
        spacing: 3
        Layout.fillWidth: true
        Text {
            text: root.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Palette.primary
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Text {
            text: root.detail
            visible: text.length > 0
            font.pixelSize: 12
            color: Palette.secondary
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
    }

    // The title and detail are shown as the switch's name and description rather than as texts of their own.
    Switch {
        objectName: "toggleSwitch"
        Accessible.name: root.title
        Accessible.description: root.detail
        checked: root.isOn
        onToggled: root.toggled(checked)
    }
}
