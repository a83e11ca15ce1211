import Rizovo
import QtQuick
import QtQuick.Layouts

// The settings screen: the profile (name and picture), whether key presses run actions, where chats open,
// whether keys can be sent on this session, and the reset of every binding behind a confirmation.
Item {
    id: root
    objectName: "settingsView"
    // The confirmation of "초기화" is open; view state, closed whenever the screen is built.
    property bool confirmingReset: false

    // Whether keys can be sent is asked again every second while the screen exists and whenever Rizovo
    // becomes active, so a change made elsewhere shows up by itself.
    Timer {
        interval: 1000
        repeat: true
        running: keySending !== null
        onTriggered: keySending.recheck()
    }
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive && keySending)
                keySending.recheck()
        }
    }
    Component.onCompleted: if (keySending) keySending.recheck()

    Page {
        id: page
        anchors.fill: parent
        title: "설정"
        subtitle: "프로필과 앱 동작을 바꿔요"
        scrolls: true

        // ---- profile ----------------------------------------------------------------------------------
        Card {
            objectName: "profileCard"
            Layout.fillWidth: true
            padding: 22
            cornerRadius: 24

            RowLayout {
                Layout.fillWidth: true
                spacing: 24

                Item {
                    implicitWidth: 96
                    implicitHeight: 96
                    AvatarView {
                        objectName: "profileAvatar"
                        anchors.fill: parent
                        size: 96
                        source: profile ? profile.avatarSource : ""
                    }
                    Rectangle {
                        Accessible.ignored: true
                        anchors.fill: parent
                        radius: width / 2
                        color: "transparent"
                        border.width: 1
                        border.color: Palette.fade(Palette.primary, 0.1)
                    }
                }

                ColumnLayout {
                    spacing: 12
                    Layout.fillWidth: true

                    Text {
                        Accessible.ignored: true
                        text: "이름"
                        font.pointSize: 12.5 * 0.75 // pixels at 96 dpi
                        font.weight: Font.Medium
                        color: Palette.secondary
                    }
                    // Every keystroke is stored at once.
                    TextFieldBox {
                        id: nameField
                        objectName: "nameField"
                        name: "이름"
                        Layout.fillWidth: true
                        Layout.maximumWidth: 280
                        placeholderText: "User"
                        text: profile ? profile.name : ""
                        onTextEdited: if (profile) profile.name = text
                        leftPadding: 8
                        rightPadding: 8
                    }
                    RowLayout {
                        spacing: 8
                        PillButtonStyle {
                            objectName: "choosePictureButton"
                            text: "사진 변경"
                            prominent: true
                            onClicked: if (settingsModel) settingsModel.choosePicture()
                        }
                        PillButtonStyle {
                            objectName: "removePictureButton"
                            visible: profile !== null && profile.hasAvatar
                            Accessible.ignored: !visible
                            text: "사진 삭제"
                            destructive: true
                            onClicked: profile.removeAvatar()
                        }
                    }
                }
            }
        }

        // ---- options ----------------------------------------------------------------------------------
        Card {
            objectName: "optionsCard"
            Layout.fillWidth: true
            padding: 16
            cornerRadius: 20

            ToggleRow {
                objectName: "runsActionsRow"
                symbol: "bolt"
                title: "키 입력 실행"
                detail: "끄면 키패드를 눌러도 단축키·AI 기능이 실행되지 않아요"
                isOn: bindings ? bindings.runsActions : true
                onToggled: (on) => { if (bindings) bindings.runsActions = on }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Palette.fade(Palette.primary, 0.08)
            }
            ToggleRow {
                objectName: "preferWebChatRow"
                symbol: "safari"
                title: "클로드를 항상 웹에서 열기"
                detail: "끄면 클로드 데스크톱 앱이 있을 때 앱에서 열어요"
                isOn: settingsModel ? settingsModel.preferWebChat : false
                onToggled: (on) => { if (settingsModel) settingsModel.preferWebChat = on }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                implicitHeight: 1
                color: Palette.fade(Palette.primary, 0.08)
            }
            RowLayout {
                id: keySendingRow
                objectName: "keySendingRow"
                readonly property bool available: keySending ? keySending.available : false
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                spacing: 14

                SymbolIcon { name: "hand.raised"; size: 26 }

                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: "키 입력 보내기"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Palette.primary
                    }
                    RowLayout {
                        spacing: 6
                        Rectangle {
                            Accessible.ignored: true
                            width: 7
                            height: 7
                            radius: 3.5
                            color: keySendingRow.available ? Palette.green : Palette.orange
                        }
                        Text {
                            objectName: "keySendingStatus"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: keySendingRow.available ? "사용 가능 — 단축키를 보낼 수 있어요"
                                : "사용 불가 — " + (keySending ? keySending.shortCause : "")
                            font.pixelSize: 12
                            color: Palette.secondary
                        }
                    }
                    Text {
                        objectName: "keySendingBackend"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible
                        visible: keySendingRow.available && !!keySending && keySending.backend.length > 0
                        text: keySending ? "보내는 방식: " + keySending.backend : ""
                        font.pixelSize: 11
                        color: Palette.tertiary
                    }
                    // On a portal desktop: what the user's layout could not type.
                    Text {
                        objectName: "keySendingUnsendable"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !visible
                        visible: text.length > 0
                        text: keySending ? keySending.unsendableText : ""
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        font.pixelSize: 11
                        color: Palette.orange
                    }
                }

                Item { Layout.fillWidth: true }

                // Where the desktop can be asked, ask it; elsewhere there is only checking again.
                PillButtonStyle {
                    objectName: "keySendingButton"
                    visible: keySending !== null && !keySendingRow.available
                    Accessible.ignored: !visible
                    text: keySending && keySending.canAsk ? "권한 허용" : "다시 확인"
                    Accessible.description: keySending ? keySending.causeText : ""
                    prominent: true
                    onClicked: keySending.canAsk ? keySending.request() : keySending.recheck()
                }
            }
        }

        // ---- reset ------------------------------------------------------------------------------------
        Card {
            objectName: "resetCard"
            Layout.fillWidth: true
            padding: 16
            cornerRadius: 20

            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                SymbolIcon { name: "arrow.counterclockwise"; size: 26 }
                ColumnLayout {
                    spacing: 3
                    Layout.fillWidth: true
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: "연결 초기화"
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Palette.primary
                    }
                    Text {
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Layout.fillWidth: true
                        text: "모든 키의 단축키·AI 기능 연결을 지워요 (키캡 매칭은 그대로예요)"
                        font.pixelSize: 12
                        color: Palette.secondary
                        wrapMode: Text.WordWrap
                    }
                }
                Item { Layout.fillWidth: true }
                PillButtonStyle {
                    objectName: "resetButton"
                    text: "초기화"
                    destructive: true
                    onClicked: root.confirmingReset = true
                }
            }
        }
    }

    // ---- the confirmation: a dialog over the screen, titled by its question, with its two answers --------
    Rectangle {
        id: scrim
        objectName: "resetDialogScrim"
        anchors.fill: parent
        visible: root.confirmingReset
        color: Qt.rgba(0, 0, 0, 0.25)
        Accessible.ignored: true
        onVisibleChanged: if (visible) cancelButton.forceActiveFocus()

        // Nothing behind the dialog takes a click while it is open.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: (wheel) => wheel.accepted = true
        }

        Rectangle {
            objectName: "resetDialog"
            Accessible.role: Accessible.Dialog
            Accessible.name: dialogTitle.text
            Accessible.ignored: !scrim.visible
            anchors.centerIn: parent
            width: 340
            height: dialogColumn.implicitHeight + 48
            radius: 14
            color: Palette.surface
            border.width: 1
            border.color: Palette.fade(Palette.primary, 0.1)
            Keys.onEscapePressed: root.confirmingReset = false

            ColumnLayout {
                id: dialogColumn
                anchors.fill: parent
                anchors.margins: 24
                spacing: 18

                Text {
                    id: dialogTitle
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "모든 키의 연결을 지울까요?"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Palette.primary
                    wrapMode: Text.WordWrap
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 10
                    PillButtonStyle {
                        id: cancelButton
                        objectName: "cancelResetButton"
                        text: "취소"
                        Keys.onEscapePressed: root.confirmingReset = false
                        onClicked: root.confirmingReset = false
                    }
                    PillButtonStyle {
                        objectName: "confirmResetButton"
                        text: "모두 지우기"
                        destructive: true
                        Keys.onEscapePressed: root.confirmingReset = false
                        onClicked: {
                            if (settingsModel)
                                settingsModel.clearBindings()
                            root.confirmingReset = false
                        }
                    }
                }
            }
        }
    }
}
