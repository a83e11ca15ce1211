import Rizovo
import QtQuick
import QtQuick.Layouts

// The "트레이" screen: a live preview of the tray icon in both forms, the tray settings by style, and the
// application's start-up settings. Every value lives in `menuBarView`, which stores it at once; the tray follows by itself.
// Rows and cards that depend on other settings are built by Loaders only while they are shown, so assistive
// technology never meets a hidden control.
Page {
    id: page
    objectName: "menuBarView"
    title: "트레이"
    subtitle: "트레이 아이콘과 한도 표시, 백그라운드 실행을 설정해요"
    scrolls: true

    readonly property bool showsIcon: menuBarView.showIcon
    readonly property bool usageStyle: menuBarView.style === "iconAndUsage" || menuBarView.style === "usageOnly"
    readonly property bool characterStyle: menuBarView.style === "character"
    readonly property var sliders: menuBarView.sliders
    // Under the sizes that square tray slots decide for themselves.
    readonly property string wideOnlyNote: "넓은 트레이에서만 적용돼요"

    Component.onCompleted: menuBarView.appeared()

    // Template parts of the preview are drawn in this appearance's text colour.
    Binding {
        target: menuBarView
        property: "darkAppearance"
        value: Palette.dark
    }

    Card {
        objectName: "previewCard"
        Accessible.name: "미리보기"
        Layout.fillWidth: true
        spacing: 10

        Text {
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: "미리보기"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Palette.primary
        }

        // A strip in the colours of a panel: the square icon at 22 and 44 pixels with the label beside it (where
        // hosts that show labels put it), then the wide form at twice its size.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 72
            radius: 12
            color: Palette.fade(Palette.primary, 0.05)
            border.width: 1
            border.color: Palette.fade(Palette.primary, 0.06)

            Row {
                anchors.centerIn: parent
                spacing: 28
                visible: page.showsIcon

                Repeater {
                    model: [22, 44]
                    delegate: Row {
                        required property int modelData
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: modelData / 5
                        Image {
                            objectName: "squarePreview" + parent.modelData
                            anchors.verticalCenter: parent.verticalCenter
                            source: menuBarView.squarePreviewSource.length > 0
                                    ? menuBarView.squarePreviewSource + "/" + parent.modelData : ""
                            cache: false
                            width: parent.modelData
                            height: parent.modelData
                            Accessible.ignored: true
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text.length > 0
                            text: menuBarView.previewLabel
                            textFormat: Text.PlainText
                            font.pixelSize: Math.round(parent.modelData * 0.6)
                            color: Palette.primary
                            Accessible.ignored: true
                        }
                    }
                }

                Image {
                    objectName: "previewImage"
                    anchors.verticalCenter: parent.verticalCenter
                    source: menuBarView.previewSource
                    cache: false
                    smooth: true
                    mipmap: true
                    width: menuBarView.previewSize.width * 2
                    height: menuBarView.previewSize.height * 2
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "트레이 아이콘 미리보기"
                    Accessible.description: menuBarView.previewDescription
                    Accessible.ignored: !page.showsIcon
                }
            }

            Text {
                objectName: "previewOff"
                anchors.centerIn: parent
                visible: !page.showsIcon
                text: "트레이에 표시 안 함"
                font.pixelSize: 13
                color: Palette.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
        }

        Text {
            objectName: "trayFormCaption"
            text: menuBarView.trayFormCaption
            font.pixelSize: 12
            color: Palette.secondary
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            objectName: "sampleNote"
            visible: menuBarView.showsSampleNote
            text: "아직 한도를 못 읽어서 예시 값(42%)으로 보여드려요. 한도를 읽으면 실제 값으로 바뀌어요."
            font.pixelSize: 12
            color: Palette.secondary
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }

    Card {
        objectName: "statusItemCard"
        Layout.fillWidth: true

        ToggleRow {
            objectName: "showIconRow"
            symbol: "menubar.rectangle"
            title: "트레이에 아이콘 표시"
            detail: "아이콘을 누르면 한도, 창 열기, 종료 메뉴가 나와요"
            isOn: menuBarView.showIcon
            onToggled: (on) => menuBarView.showIcon = on
        }
        Loader {
            active: page.showsIcon
            visible: active
            Layout.fillWidth: true
            Layout.topMargin: 5
            Layout.bottomMargin: 5
            sourceComponent: SegmentedRow {
                objectName: "styleRow"
                title: "표시 방식"
                options: menuBarView.styleOptions
                selection: menuBarView.style
                onActivated: (value) => menuBarView.style = value
            }
        }
        Loader {
            active: page.showsIcon
            visible: active
            Layout.fillWidth: true
            Layout.topMargin: 5
            Layout.bottomMargin: 5
            sourceComponent: SliderRow {
                objectName: "spacingRow"
                title: "요소 사이 간격"
                note: page.wideOnlyNote
                value: menuBarView.spacing
                from: page.sliders.spacing.from
                to: page.sliders.spacing.to
                step: page.sliders.spacing.step
                unit: page.sliders.spacing.unit
                onMoved: (value) => menuBarView.spacing = value
            }
        }
    }

    Loader {
        active: page.showsIcon && !page.characterStyle
        visible: active
        Layout.fillWidth: true
        sourceComponent: Card {
            objectName: "iconCard"
            Layout.fillWidth: true

            SegmentedRow {
                objectName: "iconKindRow"
                title: "아이콘 모양"
                options: menuBarView.iconKindOptions
                selection: menuBarView.iconKind
                onActivated: (value) => menuBarView.iconKind = value
            }
            SliderRow {
                objectName: "logoSizeRow"
                title: "아이콘 크기"
                note: page.wideOnlyNote
                value: menuBarView.logoSize
                from: page.sliders.logoSize.from
                to: page.sliders.logoSize.to
                step: page.sliders.logoSize.step
                unit: page.sliders.logoSize.unit
                onMoved: (value) => menuBarView.logoSize = value
            }
        }
    }

    Loader {
        active: page.showsIcon && page.usageStyle
        visible: active
        Layout.fillWidth: true
        sourceComponent: Card {
            id: usageCard
            objectName: "usageCard"
            Layout.fillWidth: true

            readonly property bool ring: menuBarView.gaugeShape === "ring"

            SegmentedRow {
                objectName: "bucketRow"
                title: "표시할 한도"
                options: menuBarView.bucketOptions
                selection: menuBarView.bucket
                onActivated: (value) => menuBarView.bucket = value
            }
            SegmentedRow {
                objectName: "formatRow"
                title: "형식"
                options: menuBarView.formatOptions
                selection: menuBarView.format
                onActivated: (value) => menuBarView.format = value
            }
            Loader {
                active: menuBarView.format !== "gauge"
                visible: active
                Layout.fillWidth: true
                Layout.topMargin: 5
                Layout.bottomMargin: 5
                sourceComponent: SliderRow {
                    objectName: "textSizeRow"
                    title: "숫자 크기"
                    note: page.wideOnlyNote
                    value: menuBarView.textSize
                    from: page.sliders.textSize.from
                    to: page.sliders.textSize.to
                    step: page.sliders.textSize.step
                    unit: page.sliders.textSize.unit
                    onMoved: (value) => menuBarView.textSize = value
                }
            }
            SegmentedRow {
                objectName: "gaugeShapeRow"
                title: "게이지 모양"
                options: menuBarView.gaugeShapeOptions
                selection: menuBarView.gaugeShape
                onActivated: (value) => menuBarView.gaugeShape = value
            }
            Loader {
                active: usageCard.ring
                visible: active
                Layout.fillWidth: true
                Layout.topMargin: 5
                Layout.bottomMargin: 5
                sourceComponent: SliderRow {
                    objectName: "ringDiameterRow"
                    title: "원 지름"
                    value: menuBarView.ringDiameter
                    from: page.sliders.ringDiameter.from
                    to: page.sliders.ringDiameter.to
                    step: page.sliders.ringDiameter.step
                    unit: page.sliders.ringDiameter.unit
                    onMoved: (value) => menuBarView.ringDiameter = value
                }
            }
            Loader {
                active: usageCard.ring
                visible: active
                Layout.fillWidth: true
                Layout.topMargin: 5
                Layout.bottomMargin: 5
                sourceComponent: SliderRow {
                    objectName: "ringLineRow"
                    title: "원 선 굵기"
                    value: menuBarView.ringLine
                    from: page.sliders.ringLine.from
                    to: page.sliders.ringLine.to
                    step: page.sliders.ringLine.step
                    unit: page.sliders.ringLine.unit
                    onMoved: (value) => menuBarView.ringLine = value
                }
            }
            Loader {
                active: !usageCard.ring
                visible: active
                Layout.fillWidth: true
                Layout.topMargin: 5
                Layout.bottomMargin: 5
                sourceComponent: SliderRow {
                    objectName: "gaugeWidthRow"
                    title: "게이지 길이"
                    note: page.wideOnlyNote
                    value: menuBarView.gaugeWidth
                    from: page.sliders.gaugeWidth.from
                    to: page.sliders.gaugeWidth.to
                    step: page.sliders.gaugeWidth.step
                    unit: page.sliders.gaugeWidth.unit
                    onMoved: (value) => menuBarView.gaugeWidth = value
                }
            }
            Loader {
                active: !usageCard.ring && menuBarView.gaugeShape !== "battery"
                visible: active
                Layout.fillWidth: true
                Layout.topMargin: 5
                Layout.bottomMargin: 5
                sourceComponent: SliderRow {
                    objectName: "barThicknessRow"
                    title: "게이지 두께"
                    value: menuBarView.barThickness
                    from: page.sliders.barThickness.from
                    to: page.sliders.barThickness.to
                    step: page.sliders.barThickness.step
                    unit: page.sliders.barThickness.unit
                    onMoved: (value) => menuBarView.barThickness = value
                }
            }
            SegmentedRow {
                objectName: "gaugeTintRow"
                title: "색"
                options: menuBarView.gaugeTintOptions
                selection: menuBarView.gaugeTint
                onActivated: (value) => menuBarView.gaugeTint = value
            }
        }
    }

    Loader {
        active: page.showsIcon && page.characterStyle
        visible: active
        Layout.fillWidth: true
        sourceComponent: Card {
            objectName: "characterCard"
            Layout.fillWidth: true

            SliderRow {
                objectName: "characterPixelRow"
                title: "캐릭터 크기"
                value: menuBarView.characterPixel
                from: page.sliders.characterPixel.from
                to: page.sliders.characterPixel.to
                step: page.sliders.characterPixel.step
                unit: page.sliders.characterPixel.unit
                onMoved: (value) => menuBarView.characterPixel = value
            }
            SegmentedRow {
                objectName: "characterTintRow"
                title: "색"
                options: menuBarView.characterTintOptions
                selection: menuBarView.characterTint
                onActivated: (value) => menuBarView.characterTint = value
            }
            ToggleRow {
                objectName: "characterReactsRow"
                symbol: "face.smiling"
                title: "한도에 따라 표정 바꾸기"
                detail: "여유로우면 그냥 서 있고, 높아지면 땀을 흘리고, 위험하면 칼을 뽑아요"
                isOn: menuBarView.characterReacts
                onToggled: (on) => menuBarView.characterReacts = on
            }
            ToggleRow {
                objectName: "characterAnimatesRow"
                symbol: "eye"
                title: "눈 깜빡이기"
                detail: "4초쯤에 한 번 눈을 감았다 떠요"
                isOn: menuBarView.characterAnimates
                onToggled: (on) => menuBarView.characterAnimates = on
            }
            SegmentedRow {
                objectName: "characterBucketRow"
                title: "반응할 한도"
                options: menuBarView.bucketOptions
                selection: menuBarView.bucket
                onActivated: (value) => menuBarView.bucket = value
            }
        }
    }

    UsageAlertsCard {}

    Card {
        objectName: "applicationCard"
        Layout.fillWidth: true

        ToggleRow {
            objectName: "showDockRow"
            symbol: "dock.rectangle"
            title: "작업 표시줄에 표시"
            detail: menuBarView.showDockDetail
            isOn: menuBarView.showDock
            onToggled: (on) => menuBarView.showDock = on
        }
        ToggleRow {
            objectName: "runInBackgroundRow"
            symbol: "moon.zzz"
            title: "백그라운드에서 계속 실행"
            detail: "창을 닫아도 앱이 꺼지지 않아 키패드 단축키가 계속 동작해요"
            isOn: menuBarView.runInBackground
            onToggled: (on) => menuBarView.runInBackground = on
        }
        ToggleRow {
            id: loginRow
            objectName: "launchAtLoginRow"
            enabled: menuBarView.launchAtLoginAvailable
            symbol: "power"
            title: "로그인할 때 자동 실행"
            detail: "로그인하면 Rizovo도 함께 시작돼요"
            isOn: menuBarView.launchAtLogin
            onToggled: (on) => {
                menuBarView.launchAtLogin = on
                // Refused: the switch moved by itself, so bring it back to what holds.
                if (menuBarView.launchAtLogin !== on) {
                    loginRow.isOn = on
                    loginRow.isOn = Qt.binding(() => menuBarView.launchAtLogin)
                }
            }
        }
        ToggleRow {
            objectName: "openWindowAtLaunchRow"
            symbol: "macwindow"
            title: "실행할 때 창 열기"
            detail: "끄면 트레이에서만 조용히 시작해요"
            isOn: menuBarView.openWindowAtLaunch
            onToggled: (on) => menuBarView.openWindowAtLaunch = on
        }
    }
}
