import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The keycap matching screen: pick a position (or run the guided pass through 1 to 16) and press the physical
// key that sits there; the key map learns its raw number. All state is the model's, made afresh with the
// screen, so it starts idle on every visit.
Page {
    id: page
    title: "키캡 매칭"
    subtitle: "화면의 번호와 실제 키패드 버튼의 위치를 서로 맞춰요"
    scrolls: true

    // The keypad link; a test may hand in another one.
    property QtObject link: ble

    KeycapMatchModel {
        id: match
        objectName: "keycapMatch"
        ble: page.link
    }

    Card {
        objectName: "instructionCard"
        Layout.fillWidth: true
        padding: 20
        cornerRadius: 24

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            SymbolIcon {
                name: "keyboard"
                size: 40
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                Text {
                    objectName: "matchHeading"
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    text: match.heading
                    font.family: Palette.roundedFontFamily
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: Palette.primary
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "matchDetail"
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: match.detail
                    font.pixelSize: 13
                    color: Palette.secondary
                    wrapMode: Text.WordWrap
                }
            }

            ColumnLayout {
                spacing: 8
                Layout.alignment: Qt.AlignVCenter

                PillButtonStyle {
                    objectName: "startButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: match.listening === 0
                    text: "순서대로 매칭 시작"
                    prominent: true
                    onClicked: match.startGuided()
                }
                PillButtonStyle {
                    objectName: "cancelButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: match.listening !== 0
                    text: "매칭 취소"
                    onClicked: match.cancel()
                }
                PillButtonStyle {
                    objectName: "resetButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: "전체 초기화"
                    destructive: true
                    onClicked: match.resetAll()
                }
            }
        }
    }

    GridLayout {
        objectName: "keycapGrid"
        Layout.fillWidth: true
        columns: 4
        rowSpacing: 14
        columnSpacing: 14

        Repeater {
            // Sixteen lasting keycaps that follow the model, so that their changes animate.
            model: 16

            // A button because Qt Quick's controls report their own role, whatever `Accessible.role` says.
            T.Button {
                id: keycap
                readonly property var cap: match.keycaps[index]
                objectName: "keycap_" + cap.position
                readonly property bool isListening: cap.listening
                readonly property bool isJustMatched: cap.justMatched
                readonly property color foreground: isJustMatched ? Palette.onInk : Palette.primary

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 92
                hoverEnabled: true

                // 0 → 1 as the keycap lights up after a match, and as it starts listening; only these changes
                // animate (a change of appearance applies at once).
                property real flash: isJustMatched ? 1 : 0
                property real listen: isListening ? 1 : 0
                Behavior on flash { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                Behavior on listen { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

                function mix(from, to, amount) {
                    return Qt.rgba(from.r + (to.r - from.r) * amount, from.g + (to.g - from.g) * amount,
                                   from.b + (to.b - from.b) * amount, from.a + (to.a - from.a) * amount)
                }

                // Named by its number and its status line; pressing it picks the position like a click.
                Accessible.role: Accessible.Button
                Accessible.name: keycap.cap.position + ", " + keycap.cap.status
                Accessible.onPressAction: clicked()
                onClicked: match.clickKeycap(keycap.cap.position)

                // Grown by 5 % while lit: the rectangle grows rather than being scaled, which the software
                // renderer draws cleanly.
                background: Item {
                    Accessible.ignored: true
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -keycap.flash * 0.025 * Math.max(parent.width, parent.height)
                        radius: 20
                        antialiasing: true
                        // The listening fill is the ink at 7 % over the window, taken opaque so that the blend
                        // between fills stays as light as its ends.
                        color: keycap.mix(keycap.mix(Palette.surface,
                                                     keycap.mix(Palette.windowBackground, Palette.primary, 0.07),
                                                     keycap.listen),
                                          Palette.ink, keycap.flash)
                        border.width: keycap.isListening ? 2 : 1
                        border.color: Palette.fade(Palette.primary, 0.06 + 0.54 * keycap.listen)
                    }
                }

                contentItem: Item {
                    Column {
                        scale: 1 + 0.05 * keycap.flash
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            Accessible.ignored: true
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: keycap.cap.position
                            font.family: Palette.roundedFontFamily
                            font.pixelSize: 26
                            font.bold: true
                            color: keycap.foreground
                        }
                        Text {
                            objectName: "keycapStatus_" + keycap.cap.position
                            Accessible.ignored: true
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: keycap.cap.status
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: keycap.foreground
                            opacity: keycap.isListening ? 1 : 0.6
                        }
                    }
                }
            }
        }
    }
}
