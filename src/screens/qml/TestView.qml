import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The "적용 테스트" tab: the switch that lets presses run here, the last key pressed and what it is bound to,
// and the 4 × 4 grid of keys. A keypad press or a click lights its key for 200 ms; a click runs its binding
// only with both switches on (TestScreen).
Page {
    id: page
    title: "적용 테스트"
    subtitle: "키패드를 눌러 각 키에 무엇이 연결돼 있는지 확인해요"
    scrolls: true

    // Bumped whenever the bindings change, so the texts read from the store are read again.
    property int revision: 0
    readonly property var lastPosition: logic.lastPosition

    TestScreen {
        id: logic
        store: bindings
    }

    KeypadPulse {
        ble: page.bleLink
        onPressed: (position) => logic.pressed(position)
    }
    readonly property var bleLink: ble

    Connections {
        target: bindings
        ignoreUnknownSignals: true
        function onBindingsChanged() { page.revision += 1 }
    }

    function hasAction(position) {
        page.revision
        return bindings ? bindings.hasAction(position) : false
    }
    function titleAt(position) {
        page.revision
        return bindings ? bindings.titleAt(position) : ""
    }
    function symbolAt(position) {
        page.revision
        return bindings ? bindings.symbolAt(position) : ""
    }

    Card {
        Layout.fillWidth: true
        padding: 16
        ToggleRow {
            objectName: "testRunsActionsRow"
            symbol: "play"
            title: "눌렀을 때 실제로 실행하기"
            detail: "끄면 확인만 하고, 켜면 연결된 단축키·AI 기능도 함께 실행돼요"
            isOn: bindings ? bindings.testRunsActions : false
            onToggled: (on) => { if (bindings) bindings.testRunsActions = on }
        }
    }

    Card {
        objectName: "lastKeyCard"
        Layout.fillWidth: true
        padding: 20
        Accessible.name: "마지막으로 눌린 키"

        RowLayout {
            spacing: 20
            Layout.fillWidth: true

            Rectangle {
                objectName: "lastKeyTile"
                Accessible.ignored: true
                implicitWidth: 112
                implicitHeight: 112
                radius: 26
                antialiasing: true
                color: page.lastPosition !== undefined ? Palette.ink : Palette.fade(Palette.primary, 0.08)
                Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
                Text {
                    anchors.centerIn: parent
                    text: page.lastPosition !== undefined ? String(page.lastPosition) : "–"
                    font.pixelSize: 54
                    font.weight: Font.DemiBold
                    color: page.lastPosition !== undefined ? Palette.onInk : Palette.secondary
                }
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                Text {
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: "마지막으로 눌린 키"
                    font.pointSize: 12.5 * 0.75 // 12.5 px at 96 dpi
                    color: Palette.secondary
                }

                // Nothing pressed yet.
                Text {
                    objectName: "lastKeyHeadline"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    readonly property bool bound: page.lastPosition !== undefined && page.hasAction(page.lastPosition)
                    visible: !bound
                    text: page.lastPosition === undefined ? "아직 눌린 키가 없어요" : "연결된 동작 없음"
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    font.family: Palette.roundedFontFamily
                    color: Palette.primary
                }
                Text {
                    objectName: "lastKeyHint"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: !(page.lastPosition !== undefined && page.hasAction(page.lastPosition))
                    text: page.lastPosition === undefined ? "키패드를 누르거나 아래 키를 클릭해 보세요"
                                                          : "단축키 지정 또는 AI 기능 연결에서 등록할 수 있어요"
                    font.pixelSize: 13
                    color: Palette.secondary
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                }

                // A bound key: its symbol and title, and what kind of action it is.
                RowLayout {
                    visible: page.lastPosition !== undefined && page.hasAction(page.lastPosition)
                    spacing: 8
                    SymbolIcon {
                        name: page.lastPosition !== undefined ? page.symbolAt(page.lastPosition) : ""
                        size: 22
                    }
                    Text {
                        objectName: "lastKeyTitle"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !parent.visible
                        text: page.lastPosition !== undefined ? page.titleAt(page.lastPosition) : ""
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        font.family: Palette.roundedFontFamily
                        color: Palette.primary
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                    }
                }
                Text {
                    objectName: "lastKeySentence"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: !visible
                    visible: text.length > 0
                    text: { page.revision; return page.lastPosition !== undefined ? logic.sentenceAt(page.lastPosition) : "" }
                    font.pixelSize: 13
                    color: Palette.secondary
                }
            }
        }
    }

    GridLayout {
        objectName: "keyGrid"
        Layout.fillWidth: true
        columns: 4
        rowSpacing: 14
        columnSpacing: 14

        Repeater {
            model: 16
            delegate: T.Button {
                id: cell
                required property int index
                readonly property int position: index + 1
                readonly property bool lit: logic.pulse === position
                readonly property bool bound: page.hasAction(position)
                readonly property string title: bound ? page.titleAt(position) : "미지정"

                objectName: "keyCell_" + position
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 96
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: "키 " + position + " " + title
                Accessible.onPressAction: clicked()
                onClicked: logic.click(position)

                background: Rectangle {
                    Accessible.ignored: true
                    radius: 18
                    antialiasing: true
                    color: cell.lit ? Palette.ink : Palette.surface
                    border.width: 1
                    border.color: Palette.fade(Palette.primary, cell.hovered && !cell.lit ? 0.16 : 0.06)
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
                }

                contentItem: Item {
                    Text {
                        x: 12
                        y: 10
                        text: String(cell.position)
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        font.family: Palette.roundedFontFamily
                        color: cell.lit ? Palette.onInk : Palette.secondary
                    }
                    ColumnLayout {
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: 6
                        width: parent.width - 16
                        spacing: 6
                        SymbolIcon {
                            Layout.alignment: Qt.AlignHCenter
                            name: cell.bound ? page.symbolAt(cell.position) : "circle"
                            color: cell.lit ? Palette.onInk : (cell.bound ? Palette.primary : Palette.tertiary)
                            size: 22
                        }
                        Text {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: cell.title
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: cell.lit ? Palette.onInk : (cell.bound ? Palette.primary : Palette.secondary)
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
