import Rizovo
import QtQuick
import QtQuick.Layouts

// The "사용량 알림" card of the tray tab: the alerts' switch and, while it is on, the two thresholds and the
// reset notice. Every value lives in `alerts` (UsageAlertsSettingsModel), which stores it at once. Rows that
// show only while the alerts are on are built by Loaders, so assistive technology never meets a hidden control.
Card {
    id: card
    objectName: "usageAlertsCard"
    property var alerts: typeof usageAlertSettings !== "undefined" ? usageAlertSettings : null
    readonly property bool on: !!alerts && alerts.enabled

    Accessible.name: "사용량 알림"
    Layout.fillWidth: true
    visible: !!alerts

    Text {
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: "사용량 알림"
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Palette.primary
        Layout.bottomMargin: 6
    }
    ToggleRow {
        objectName: "alertsEnabledRow"
        symbol: "bell"
        title: "한도 알림"
        detail: "사용량이 정한 비율을 넘으면 알림을 보내요"
        isOn: card.on
        onToggled: (on) => card.alerts.enabled = on
    }
    Loader {
        active: card.on
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: 5
        Layout.bottomMargin: 5
        sourceComponent: SliderRow {
            objectName: "firstAlertRow"
            title: "첫 번째 알림"
            value: card.alerts.first
            from: card.alerts.slider.from
            to: card.alerts.slider.to
            step: card.alerts.slider.step
            unit: card.alerts.slider.unit
            onMoved: (value) => card.alerts.first = value
        }
    }
    Loader {
        active: card.on
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: 5
        Layout.bottomMargin: 5
        sourceComponent: SliderRow {
            id: secondRow
            objectName: "secondAlertRow"
            title: "두 번째 알림"
            value: card.alerts.second
            from: card.alerts.slider.from
            to: card.alerts.slider.to
            step: card.alerts.slider.step
            unit: card.alerts.slider.unit
            onMoved: (value) => {
                card.alerts.second = value
                // Refused below the first threshold: the slider goes back to what holds.
                if (card.alerts.second !== value) {
                    secondRow.value = value
                    secondRow.value = Qt.binding(() => card.alerts.second)
                }
            }
        }
    }
    Loader {
        active: card.on
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: 5
        Layout.bottomMargin: 5
        sourceComponent: ToggleRow {
            objectName: "alertOnResetRow"
            symbol: "arrow.counterclockwise"
            title: "리셋되면 알리기"
            detail: "한도가 초기화되면 알림을 보내요"
            isOn: card.alerts.onReset
            onToggled: (on) => card.alerts.onReset = on
        }
    }
}
