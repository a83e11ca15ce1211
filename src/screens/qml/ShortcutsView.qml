import Rizovo
import QtQuick
import QtQuick.Layouts

// The "단축키 지정" tab: one row per position with the shortcut it sends and a recorder. A keypad press only
// lights its row here; the dispatch runs nothing while this tab is in front.
Page {
    id: page
    title: "단축키 지정"
    subtitle: "키패드 버튼을 누르면 보낼 키보드 단축키를 키마다 등록하세요"
    scrolls: true

    // Bumped whenever the bindings change, so the rows read the store again.
    property int revision: 0
    readonly property var bleLink: ble

    ShortcutsScreen {
        id: logic
        store: bindings
    }

    KeypadPulse {
        id: keypad
        ble: page.bleLink
    }

    Connections {
        target: bindings
        ignoreUnknownSignals: true
        function onBindingsChanged() { page.revision += 1 }
    }

    // Leaving the tab ends a recording in progress.
    Component.onDestruction: if (shortcutRecorder) shortcutRecorder.cancel()

    AccessibilityBanner {
        Layout.fillWidth: true
    }

    Card {
        objectName: "shortcutRows"
        Layout.fillWidth: true
        padding: 6
        cornerRadius: 20

        Repeater {
            model: 16
            delegate: ColumnLayout {
                id: rowBox
                required property int index
                readonly property int position: index + 1
                spacing: 0
                Layout.fillWidth: true

                Rectangle {
                    Accessible.ignored: true
                    visible: rowBox.index > 0
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    implicitHeight: 1
                    color: Palette.fade(Palette.primary, 0.08)
                }

                Rectangle {
                    id: row
                    objectName: "shortcutRow_" + rowBox.position
                    readonly property bool lit: keypad.pulse === rowBox.position
                    Layout.fillWidth: true
                    implicitHeight: content.implicitHeight + 16
                    radius: 14
                    antialiasing: true
                    color: lit ? Palette.fade(Palette.primary, 0.05) : "transparent"
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "키 " + rowBox.position

                    RowLayout {
                        id: content
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 14

                        Rectangle {
                            Accessible.ignored: true
                            implicitWidth: 36
                            implicitHeight: 36
                            radius: 10
                            antialiasing: true
                            color: row.lit ? Palette.ink : Palette.fade(Palette.primary, 0.06)
                            Text {
                                anchors.centerIn: parent
                                text: String(rowBox.position)
                                font.pixelSize: 15
                                font.bold: true
                                font.family: Palette.roundedFontFamily
                                color: row.lit ? Palette.onInk : Palette.primary
                            }
                        }

                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Text {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: "키 " + rowBox.position
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Palette.primary
                            }
                            Text {
                                objectName: "rowSubtitle"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: { page.revision; return logic.subtitleAt(rowBox.position) }
                                font.pixelSize: 12
                                color: Palette.secondary
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                            }
                        }

                        ShortcutRecorderButton {
                            position: rowBox.position
                            display: { page.revision; return logic.shortcutAt(rowBox.position) }
                        }
                    }
                }
            }
        }
    }

    Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: "키패드의 버튼을 눌러도 해당 줄이 표시돼요. 이 화면에서는 눌러도 동작이 실행되지 않아요."
        font.pointSize: 11.5 * 0.75 // 11.5 px at 96 dpi
        color: Palette.secondary
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
    }
}
