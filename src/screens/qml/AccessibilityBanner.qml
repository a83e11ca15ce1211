import Rizovo
import QtQuick
import QtQuick.Layouts

// Shown while this session cannot send keys: why, and a button that asks the desktop ("권한 허용") or checks
// again ("다시 확인"). It checks once a second and when the window is activated, so it goes away by itself.
Card {
    id: banner
    objectName: "accessibilityBanner"
    readonly property bool shown: keySending !== null && !keySending.available
    visible: shown
    Accessible.name: "키 입력을 보낼 수 없어요"
    Accessible.ignored: !shown
    padding: 16

    Timer {
        interval: 1000
        repeat: true
        running: keySending !== null
        onTriggered: keySending.recheck()
    }

    Connections {
        target: banner.Window.window
        ignoreUnknownSignals: true
        function onActiveChanged() {
            if (banner.Window.active && keySending)
                keySending.recheck()
        }
    }

    Component.onCompleted: if (keySending) keySending.recheck()

    RowLayout {
        spacing: 14
        Layout.fillWidth: true

        SymbolIcon {
            name: "hand.raised"
            size: 26
            Layout.alignment: Qt.AlignTop
        }

        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Text {
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "키 입력을 보낼 수 없어요"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Palette.primary
                Layout.fillWidth: true
            }
            Text {
                objectName: "bannerCause"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: keySending ? keySending.causeText : ""
                font.pixelSize: 12
                color: Palette.secondary
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
            }
        }

        PillButtonStyle {
            objectName: "bannerButton"
            prominent: true
            text: keySending && keySending.canAsk ? "권한 허용" : "다시 확인"
            Layout.alignment: Qt.AlignVCenter
            onClicked: {
                if (!keySending)
                    return
                if (keySending.canAsk)
                    keySending.request()
                else
                    keySending.recheck()
            }
        }
    }
}
