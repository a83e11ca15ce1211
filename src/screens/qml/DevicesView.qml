import Rizovo
import QtQuick
import QtQuick.Layouts

// The devices screen: the connected keypad (or why there is none) with the link's buttons, unknown keypads
// waiting for the user's choice, the link's details with the automatic-reconnection switch, and the
// remembered keypads with rename and forget. Everything shown follows the keypad link.
Page {
    id: page
    title: "기기 관리"
    subtitle: "연결된 키패드의 정보를 확인하고 이름을 바꿀 수 있어요"
    scrolls: true

    // The keypad link; a test may hand in another one.
    property QtObject link: ble
    readonly property int linkState: link ? link.connectionState : KeypadLink.Disconnected
    readonly property var connected: link ? link.connectedDevice : undefined

    DevicesModel {
        id: devices
        objectName: "devicesModel"
        ble: page.link
    }

    // A label and its value, both read as static text; the value can be selected and copied.
    component InfoRow: RowLayout {
        id: row
        property string label
        property string value
        property bool mono: false
        property real valueSize: mono ? 11.5 : 13
        Layout.fillWidth: true
        Layout.topMargin: 11
        Layout.bottomMargin: 11

        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: row.label
            font.pixelSize: 13
            color: Palette.secondary
        }
        Item { Layout.fillWidth: true }
        TextEdit {
            objectName: "infoValue"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: row.value
            readOnly: true
            selectByMouse: true
            font.pointSize: row.valueSize * 0.75 // pixels at 96 dpi
            font.family: row.mono ? "monospace" : Palette.fontFamily
            font.weight: Font.Medium
            color: Palette.primary
            selectionColor: Palette.fade(Palette.primary, 0.25)
            selectedTextColor: Palette.primary
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Palette.fade(Palette.primary, 0.08)
    }

    // ---- the connected keypad -------------------------------------------------------------------------
    Card {
        objectName: "headerCard"
        Layout.fillWidth: true
        padding: 22
        cornerRadius: 24

        RowLayout {
            Layout.fillWidth: true
            spacing: 20

            RizovoLogo { size: 80 }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8

                ColumnLayout {
                    spacing: 4
                    visible: page.connected !== undefined
                    DeviceNameEditor {
                        objectName: "headerNameEditor"
                        link: page.link
                        large: true
                        deviceId: page.connected ? page.connected.id : undefined
                        displayName: page.connected ? page.connected.displayName : ""
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !parent.visible
                        text: "원래 이름 · " + (page.connected ? page.connected.originalName : "")
                        font.pointSize: 12.5 * 0.75 // pixels at 96 dpi
                        color: Palette.secondary
                    }
                }

                ColumnLayout {
                    spacing: 4
                    visible: page.connected === undefined
                    Text {
                        objectName: "noDeviceHeading"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        Accessible.ignored: !parent.visible
                        text: "연결된 기기 없음"
                        font.family: Palette.roundedFontFamily
                        font.pixelSize: 22
                        font.bold: true
                        color: Palette.primary
                    }
                    Text {
                        objectName: "headerDetail"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !parent.visible || text.length === 0
                        text: devices.headerDetail
                        font.pointSize: 12.5 * 0.75 // pixels at 96 dpi
                        color: Palette.secondary
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                    }
                }

                RowLayout {
                    spacing: 12
                    StatusPill {}
                    SignalBars {
                        objectName: "signalBars"
                        Layout.alignment: Qt.AlignVCenter
                        level: devices.signalLevel
                        help: devices.signalHelp
                    }
                }
            }

            Item { Layout.fillWidth: true }

            ColumnLayout {
                spacing: 8
                Layout.alignment: Qt.AlignVCenter
                PillButtonStyle {
                    objectName: "reconnectButton"
                    Layout.alignment: Qt.AlignHCenter
                    text: page.linkState === KeypadLink.Connected ? "다시 연결" : "연결하기"
                    prominent: true
                    onClicked: if (page.link) page.link.reconnect()
                }
                PillButtonStyle {
                    objectName: "disconnectButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: page.linkState !== KeypadLink.Disconnected
                    Accessible.ignored: !visible
                    text: "연결 해제"
                    destructive: true
                    onClicked: if (page.link) page.link.disconnectKeypad()
                }
            }
        }
    }

    // ---- keypads that advertise the name but are not remembered: connected only on the user's word -------
    Repeater {
        model: page.link ? page.link.foundKeypads : []

        Card {
            objectName: "foundKeypadCard"
            Accessible.name: "새 키패드를 찾았어요"
            Layout.fillWidth: true
            padding: 18
            cornerRadius: 20

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                SymbolIcon { name: "keyboard"; size: 26 }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text {
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        text: "새 키패드를 찾았어요"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Palette.primary
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: modelData.address ? modelData.address : "VER32-Iviziz"
                        font.pointSize: 11.5 * 0.75 // pixels at 96 dpi
                        font.family: "monospace"
                        color: Palette.secondary
                    }
                }
                Item { Layout.fillWidth: true }
                SignalBars {
                    level: devices.levelFor(modelData.signal)
                    help: devices.helpFor(modelData.signal)
                }
                PillButtonStyle {
                    objectName: "connectNewButton"
                    text: "이 키패드 연결"
                    prominent: true
                    onClicked: page.link.connectNew(modelData.id)
                }
            }
        }
    }

    // ---- details of the link -----------------------------------------------------------------------------
    Card {
        objectName: "detailsCard"
        Layout.fillWidth: true
        padding: 18
        cornerRadius: 20

        InfoRow { label: "기기 이름 (광고 이름)"; value: "VER32-Iviziz" }
        Divider {}
        InfoRow { label: "연결 상태"; value: page.link ? page.link.connectionStateLabel : "끊김" }
        Divider {}
        InfoRow { label: "신호 세기"; value: devices.signalText; mono: true; valueSize: 13 }
        Divider {}
        InfoRow { objectName: "connectedForRow"; label: "연결 시간"; value: devices.connectedFor; mono: true; valueSize: 13 }
        Divider {}
        InfoRow { label: "기기 ID"; value: devices.deviceIdText; mono: true }
        Divider {}
        InfoRow { label: "서비스 UUID"; value: "6E400001-B5A3-F393-E0A9-E50E24DCCA9E"; mono: true }
        Divider {}
        InfoRow { label: "알림 특성 UUID"; value: "6E400003-B5A3-F393-E0A9-E50E24DCCA9E"; mono: true }
        Divider {}
        InfoRow { label: "키 구성"; value: "4 × 4 · 16개" }
        Divider {}
        InfoRow { objectName: "pressesRow"; label: "받은 입력 수"; value: devices.pressesText }
        Divider {}
        InfoRow { label: "마지막 끊김"; value: devices.lastDisconnectText }
        Divider {}

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    text: "끊기면 자동으로 다시 연결"
                    font.pixelSize: 13
                    color: Palette.primary
                }
                Text {
                    text: "끄면 직접 ‘연결하기’를 눌러야 해요"
                    font.pointSize: 11.5 * 0.75 // pixels at 96 dpi
                    color: Palette.secondary
                }
            }
            Item { Layout.fillWidth: true }
            // The texts beside it are its name and description.
            Switch {
                objectName: "autoReconnectSwitch"
                Accessible.name: "끊기면 자동으로 다시 연결"
                Accessible.description: "끄면 직접 ‘연결하기’를 눌러야 해요"
                checked: page.link ? page.link.autoReconnect === true : false
                onToggled: if (page.link) page.link.autoReconnect = checked
            }
        }
    }

    // ---- remembered keypads --------------------------------------------------------------------------------
    Card {
        objectName: "rememberedCard"
        Layout.fillWidth: true
        padding: 18
        cornerRadius: 20
        spacing: 10

        Text {
            objectName: "rememberedHeading"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: "기억된 기기 " + devices.remembered.length
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Palette.primary
        }

        Text {
            visible: devices.remembered.length === 0
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
            text: "아직 연결해 본 기기가 없어요"
            font.pixelSize: 13
            color: Palette.secondary
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            visible: devices.remembered.length > 0

            Repeater {
                model: devices.remembered

                ColumnLayout {
                    objectName: "rememberedRow"
                    Layout.fillWidth: true
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Layout.bottomMargin: 8
                        spacing: 12

                        SymbolIcon { name: "keyboard"; size: 26 }

                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            DeviceNameEditor {
                                link: page.link
                                deviceId: modelData.id
                                displayName: modelData.displayName
                            }
                            Text {
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: { devices.tick; return devices.lastSeenLine(modelData.lastSeen) }
                                font.pointSize: 11.5 * 0.75 // pixels at 96 dpi
                                color: Palette.secondary
                            }
                        }

                        Item { Layout.fillWidth: true }

                        Rectangle {
                            visible: modelData.connected
                            Accessible.role: Accessible.StaticText
                            Accessible.name: badge.text
                            Accessible.ignored: !visible
                            implicitWidth: badge.implicitWidth + 20
                            implicitHeight: badge.implicitHeight + 8
                            radius: height / 2
                            color: Palette.fade(Palette.primary, 0.07)
                            Text {
                                id: badge
                                Accessible.ignored: true
                                anchors.centerIn: parent
                                text: "연결됨"
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Palette.fade(Palette.primary, 0.75)
                            }
                        }

                        PillButtonStyle {
                            objectName: "forgetButton"
                            visible: !modelData.connected
                            Accessible.ignored: !visible
                            text: "삭제"
                            Accessible.description: modelData.displayName
                            destructive: true
                            onClicked: page.link.forget(modelData.id)
                        }
                    }

                    Divider { visible: index < devices.remembered.length - 1 }
                }
            }
        }
    }
}
