import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The usage content of the floating panel and of the tray's popover: a header with the title, the time of the
// last update and a refresh button, then the buckets, the failure with its remedies, or a progress indicator.
// `usage` is the usage model (or a stand-in with its properties), `presenter` the UsagePresenter.
ColumnLayout {
    id: root
    property var usage: null
    property var presenter: null
    readonly property string phase: presenter && usage ? presenter.phase(usage.state) : "loading"
    readonly property int reason: usage ? usage.failedReason : 0

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Text {
            objectName: "usageTitle"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: "Claude 사용량"
            font.family: Palette.roundedFontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Palette.primary
        }
        Text {
            objectName: "updatedAt"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
            text: root.presenter && root.usage ? root.presenter.timeText(root.usage.updatedAt) : ""
            visible: text.length > 0
            font.pixelSize: 11
            color: Palette.tertiary
        }
        Item { Layout.fillWidth: true }

        T.Button {
            id: refreshButton
            objectName: "refreshButton"
            hoverEnabled: true
            implicitWidth: 24
            implicitHeight: 24
            T.ToolTip.text: "새로고침"
            T.ToolTip.visible: hovered
            T.ToolTip.delay: 600
            Accessible.role: Accessible.Button
            Accessible.name: "새로고침"
            Accessible.onPressAction: clicked()
            onClicked: if (root.presenter) root.presenter.refresh()
            background: Rectangle {
                Accessible.ignored: true
                radius: 6
                color: refreshButton.hovered ? Palette.fade(Palette.grey, 0.16) : "transparent"
            }
            contentItem: SymbolIcon {
                name: "arrow.clockwise"
                size: 18
                color: Palette.secondary
                opacity: refreshButton.down ? 0.6 : 1
            }
        }
    }

    // Loaded: one row per bucket, then the approval block or the last error.
    ColumnLayout {
        objectName: "loadedContent"
        visible: root.phase === "loaded"
        Layout.fillWidth: true
        spacing: 14

        Repeater {
            model: root.phase === "loaded" && root.usage ? root.usage.buckets : []

            ColumnLayout {
                id: row
                objectName: "bucketRow"
                required property var modelData
                readonly property string percent: root.presenter.percentText(modelData.utilization)
                readonly property color tone: Palette[root.presenter.tone(modelData.utilization)]
                readonly property string reset: root.presenter.resetText(modelData.resetsAt)
                Layout.fillWidth: true
                spacing: 5
                // A row of the list: its label and number, with the reset time as its description.
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.label + " " + percent
                Accessible.description: reset

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: row.modelData.label
                        font.pixelSize: 13
                        color: Palette.primary
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "bucketPercent"
                        text: row.percent
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: row.tone
                        Accessible.ignored: true
                    }
                }
                UsageBar {
                    objectName: "bucketBar"
                    Layout.fillWidth: true
                    fraction: row.modelData.utilization / 100
                    color: row.tone
                }
                BucketTrend {
                    Layout.fillWidth: true
                    trend: root.presenter && root.presenter.trends ? root.presenter.trends[row.modelData.key] : undefined
                    color: row.tone
                }
                Text {
                    text: row.reset
                    visible: text.length > 0
                    font.pixelSize: 11
                    color: Palette.tertiary
                    Accessible.ignored: true
                }
            }
        }

        ColumnLayout {
            objectName: "approvalBlock"
            visible: root.usage ? root.usage.needsKeychainApproval : false
            Layout.fillWidth: true
            spacing: 6
            PillButtonStyle {
                objectName: "approvalButton"
                text: "키체인 접근 허용"
                prominent: true
                compact: true
                onClicked: root.presenter.trigger(0)
            }
            Text {
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.presenter ? root.presenter.approvalExplanation() : ""
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Palette.tertiary
            }
        }

        RowLayout {
            objectName: "warning"
            visible: !!root.usage && !root.usage.needsKeychainApproval && !!root.usage.lastError
            Layout.fillWidth: true
            spacing: 5
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle"
                size: 14
                color: Palette.secondary
            }
            Text {
                objectName: "warningText"
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.usage && root.usage.lastError ? root.usage.lastError : ""
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Palette.secondary
            }
        }
    }

    // Failed: the message, the approval explanation when that is the reason, and the remedies.
    ColumnLayout {
        objectName: "failedContent"
        visible: root.phase === "failed"
        Layout.fillWidth: true
        spacing: 10

        Text {
            objectName: "failedMessage"
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: root.usage && root.usage.failedMessage ? root.usage.failedMessage : ""
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Palette.secondary
        }
        Text {
            Layout.fillWidth: true
            visible: root.presenter ? root.presenter.explainsApproval(root.reason) : false
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
            text: root.presenter ? root.presenter.approvalExplanation() : ""
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Palette.tertiary
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: root.phase === "failed" && root.presenter ? root.presenter.failureButtons(root.reason) : []
                PillButtonStyle {
                    objectName: "failureButton"
                    required property var modelData
                    text: modelData.title
                    prominent: modelData.prominent
                    compact: true
                    onClicked: root.presenter.trigger(modelData.action)
                }
            }
        }
    }

    // Idle or loading.
    Item {
        objectName: "loadingContent"
        visible: root.phase === "loading"
        Layout.fillWidth: true
        implicitHeight: indicator.implicitHeight + 40
        T.BusyIndicator {
            id: indicator
            anchors.centerIn: parent
            implicitWidth: 24
            implicitHeight: 24
            running: parent.visible
            Accessible.name: "불러오는 중"
            // Eight spokes fading round the circle, turning while it runs.
            contentItem: Item {
                id: spokes
                visible: indicator.running
                Repeater {
                    model: 8
                    Rectangle {
                        required property int index
                        Accessible.ignored: true
                        x: (spokes.width - width) / 2
                        width: 2.5
                        height: spokes.height * 0.3
                        radius: width / 2
                        antialiasing: true
                        color: Palette.secondary
                        opacity: 0.2 + 0.8 * index / 7
                        transform: Rotation { origin.x: 1.25; origin.y: spokes.height / 2; angle: index * 45 }
                    }
                }
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    running: indicator.running
                }
            }
        }
    }
}
