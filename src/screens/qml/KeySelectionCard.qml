import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The left column of the links and AI screens: "키 선택", the 16-key grid, the binding card of the selected
// key and the note that presses run nothing here. A keypad press selects its key and lights it for a moment.
// `model` is the screen's KeySelectionModel.
Card {
    id: root
    property var model
    // The keypad link of the window (a context property); named apart so the pulse's own `ble` does not hide it.
    readonly property var keypadLink: typeof ble === "undefined" ? null : ble
    padding: 18
    cornerRadius: 20
    spacing: 14
    Accessible.name: "키 선택"

    KeypadPulse {
        id: pulse
        ble: root.keypadLink
        onPressed: (position) => root.model.selected = position
    }

    Text {
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: "키 선택"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Palette.primary
    }

    GridLayout {
        objectName: "keyGrid"
        columns: 4
        rowSpacing: 10
        columnSpacing: 10
        Layout.fillWidth: true

        Repeater {
            model: 16
            // One radio button per key: one key is selected at a time, like a segment.
            T.RadioButton {
                id: cell
                objectName: "keyCell_" + position
                readonly property int position: index + 1
                readonly property bool isSelected: root.model.selected === position
                readonly property bool pulsed: pulse.pulse === position
                Layout.fillWidth: true
                Layout.preferredHeight: width
                implicitWidth: 56
                implicitHeight: 56
                checkable: false
                checked: isSelected
                onClicked: root.model.selected = position
                Accessible.role: Accessible.RadioButton
                Accessible.name: "키 " + position
                Accessible.description: root.model.cellTitles[index] || ""
                Accessible.checked: isSelected
                Accessible.onPressAction: clicked()
                Accessible.onToggleAction: clicked()

                background: Rectangle {
                    Accessible.ignored: true
                    radius: 13
                    antialiasing: true
                    color: cell.isSelected ? Palette.ink
                         : Palette.fade(Palette.primary, cell.pulsed ? 0.10 : 0.05)
                }
                contentItem: Item {
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: cell.position
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: cell.isSelected ? Palette.onInk : Palette.primary
                        }
                        SymbolIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: root.model.cellSymbols[index] || "plus"
                            size: 18
                            color: cell.isSelected ? Palette.onInk : Palette.primary
                        }
                    }
                }
            }
        }
    }

    // The binding card of the selected key.
    Rectangle {
        objectName: "bindingCard"
        Accessible.role: Accessible.Grouping
        Accessible.name: root.model.cardKey
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 24
        radius: 12
        color: Palette.fade(Palette.primary, 0.04)

        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8

            Text {
                objectName: "cardKey"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.model.cardKey
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Palette.secondary
            }

            RowLayout {
                visible: root.model.hasBinding
                spacing: 10
                Layout.fillWidth: true

                SymbolIcon {
                    name: root.model.cardSymbol
                    size: 24
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text {
                        objectName: "cardTitle"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !root.model.hasBinding
                        text: root.model.cardTitle
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Palette.primary
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "cardKind"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !root.model.hasBinding
                        text: root.model.cardKind
                        font.pointSize: 11.5 * 0.75
                        color: Palette.secondary
                    }
                }
                PillButtonStyle {
                    objectName: "removeBinding"
                    text: "연결 해제"
                    destructive: true
                    compact: true
                    Accessible.ignored: !root.model.hasBinding
                    onClicked: root.model.remove()
                }
            }

            Text {
                objectName: "cardEmpty"
                visible: !root.model.hasBinding
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: root.model.hasBinding
                text: "아직 연결된 동작이 없어요"
                font.pointSize: 12.5 * 0.75
                color: Palette.secondary
            }
        }
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: "키패드의 버튼을 눌러 바로 선택할 수도 있어요. 이 화면에서는 눌러도 동작이 실행되지 않아요."
        font.pointSize: 11.5 * 0.75
        color: Palette.secondary
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
}
