import Rizovo
import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts

// The links screen: pick a key, pick the kind of link, fill in its target and connect it. Scripts and system
// actions bind at once on a click. Its state lives in a LinksScreenModel built with the view, so each visit
// starts at key 1.
Page {
    id: page
    title: "단축키 연결"
    subtitle: "키를 누르면 앱이나 웹페이지를 열고, 방해금지·화면 미러링 같은 시스템 기능을 켜요"

    LinksScreenModel {
        id: links
        objectName: "linksModel"
        services: bindingServices
    }

    ColumnLayout {
        spacing: 18
        Layout.fillWidth: true
        Layout.fillHeight: true

        SegmentedPicker {
            objectName: "kindPicker"
            name: "연결 종류"
            fixedWidth: 440
            options: [{ value: "app", title: "앱" }, { value: "web", title: "웹페이지" },
                      { value: "file", title: "파일·폴더" }, { value: "shortcut", title: "스크립트" },
                      { value: "system", title: "시스템" }]
            selection: links.kind
            onActivated: (value) => links.kind = value
        }

        RowLayout {
            spacing: 18
            Layout.fillWidth: true
            Layout.fillHeight: true

            KeySelectionCard {
                model: links
                Layout.preferredWidth: 300
                Layout.alignment: Qt.AlignTop
            }

            Card {
                id: editorCard
                objectName: "linkEditor"
                padding: 18
                Layout.fillWidth: true
                Layout.fillHeight: true

                Flickable {
                    id: editorFlick
                    clip: true
                    contentWidth: width
                    contentHeight: editor.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    T.ScrollBar.vertical: ScrollBarStyle {
                        Accessible.ignored: editorFlick.contentHeight <= editorFlick.height
                        policy: editorFlick.contentHeight > editorFlick.height ? T.ScrollBar.AsNeeded : T.ScrollBar.AlwaysOff
                    }

                    Loader {
                        id: editor
                        width: editorFlick.width - 12
                        sourceComponent: links.kind === "app" ? appEditor
                                       : links.kind === "web" ? webEditor
                                       : links.kind === "file" ? fileEditor
                                       : links.kind === "shortcut" ? scriptEditor : systemEditor
                    }
                }
            }
        }
    }

    // The chooser is built when it opens and goes when it closes: most visits never need it.
    Component {
        id: chooserComponent
        ApplicationChooser {
            onChosen: (path) => links.appPath = path
            onClosed: destroy()
        }
    }

    function chooseApp() {
        chooserComponent.createObject(page).open()
    }

    component EditorHeading: Text {
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: Palette.primary
    }

    component EditorText: Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pointSize: 12.5 * 0.75
        color: Palette.secondary
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }

    component ConnectButton: PillButtonStyle {
        objectName: "connectButton"
        text: links.connectLabel
        prominent: true
        opacity: enabled ? (down ? 0.7 : 1) : 0.4
    }

    Component {
        id: appEditor
        ColumnLayout {
            spacing: 12
            EditorHeading { text: "앱 열기" }
            EditorText { text: "키를 누르면 선택한 앱을 열어요. 이미 켜져 있으면 앞으로 가져와요." }
            ChosenItemRow {
                name: links.appName
                icon: links.appIcon
                emptyText: "선택된 앱 없음"
                PillButtonStyle {
                    objectName: "chooseApp"
                    text: "앱 선택…"
                    onClicked: page.chooseApp()
                }
            }
            ConnectButton {
                enabled: links.canConnectApp
                onClicked: links.connectApp()
            }
        }
    }

    Component {
        id: webEditor
        ColumnLayout {
            spacing: 12
            EditorHeading { text: "웹페이지 열기" }
            EditorText { text: "키를 누르면 기본 브라우저로 이 주소를 열어요." }
            TextFieldBox {
                id: urlField
                objectName: "urlField"
                name: "웹페이지 주소"
                placeholderText: links.urlPlaceholder
                // Two-way without a binding that an assignment (assistive technology setting the text) would
                // break: the field follows the model's loads, the model the field's edits.
                Component.onCompleted: text = links.url
                onTextChanged: if (text !== links.url) links.url = text
                Connections {
                    target: links
                    function onUrlChanged() { if (urlField.text !== links.url) urlField.text = links.url }
                }
                Layout.fillWidth: true
            }
            ConnectButton {
                enabled: links.canConnectWeb
                onClicked: links.connectWeb()
            }
        }
    }

    Component {
        id: fileEditor
        ColumnLayout {
            spacing: 12
            EditorHeading { text: "파일·폴더 열기" }
            EditorText { text: "키를 누르면 파일은 기본 앱으로, 폴더는 파일 관리자로 열어요." }
            ChosenItemRow {
                name: links.fileName
                icon: links.fileIcon
                emptyText: "선택된 항목 없음"
                PillButtonStyle {
                    objectName: "chooseFile"
                    text: "파일 선택…"
                    onClicked: links.chooseFile()
                }
                PillButtonStyle {
                    objectName: "chooseFolder"
                    text: "폴더 선택…"
                    onClicked: links.chooseFolder()
                }
            }
            ConnectButton {
                enabled: links.canConnectFile
                onClicked: links.connectFile()
            }
        }
    }

    Component {
        id: scriptEditor
        ColumnLayout {
            spacing: 12
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                EditorHeading { text: "스크립트 실행"; Layout.fillWidth: true }
                PillButtonStyle {
                    objectName: "reloadScripts"
                    text: "새로고침"
                    compact: true
                    onClicked: links.scripts.reload()
                }
                PillButtonStyle {
                    text: "스크립트 폴더 열기"
                    compact: true
                    onClicked: links.openScriptsFolder()
                }
            }
            EditorText {
                text: "스크립트 폴더에 넣어 둔 실행 파일을 골라 연결해요. 스크립트로 할 수 있는 건 뭐든 키 하나로 실행돼요."
            }
            Text {
                objectName: "scriptsEmpty"
                visible: links.scripts.names.length === 0
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
                text: links.scripts.loading ? "불러오는 중…" : "스크립트가 없어요. 스크립트 폴더에 실행 파일을 넣어 주세요."
                font.pixelSize: 13
                color: Palette.secondary
                padding: 8
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Repeater {
                model: links.scripts.names
                CheckRow {
                    objectName: "scriptRow_" + modelData
                    symbol: "wand.and.stars"
                    symbolSize: 22
                    title: modelData
                    // A script someone else could change is never run: the row says so.
                    detail: links.scripts.unsafeNames.indexOf(modelData) >= 0 ? links.scripts.unsafeDetail : ""
                    marked: links.markedScript === modelData
                    Layout.fillWidth: true
                    onClicked: links.bindScript(modelData)
                }
            }
        }
    }

    Component {
        id: systemEditor
        ColumnLayout {
            spacing: 20
            Repeater {
                model: links.systemGroups
                ColumnLayout {
                    id: section
                    required property var modelData
                    spacing: 8
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    Layout.bottomMargin: 2

                    Text {
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        text: section.modelData.heading
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Palette.secondary
                    }
                    GridLayout {
                        columns: 2
                        rowSpacing: 8
                        columnSpacing: 8
                        Layout.fillWidth: true
                        Repeater {
                            model: section.modelData.actions
                            CheckRow {
                                objectName: "systemRow_" + modelData.rawValue
                                symbol: modelData.symbol
                                title: modelData.title
                                detail: modelData.detail
                                marked: links.markedSystem === modelData.rawValue
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.fillHeight: true
                                onClicked: links.bindSystem(modelData.rawValue)
                            }
                        }
                    }
                    Loader {
                        active: section.modelData.rawValue === "focus"
                        visible: active
                        Layout.fillWidth: true
                        sourceComponent: focusHelp
                    }
                }
            }
        }
    }

    Component {
        id: focusHelp
        Rectangle {
            objectName: "focusHelp"
            Accessible.role: Accessible.Grouping
            Accessible.name: "방해금지 스크립트"
            implicitHeight: helpColumn.implicitHeight + 28
            radius: 12
            color: Palette.fade(Palette.primary, 0.04)

            ColumnLayout {
                id: helpColumn
                anchors.fill: parent
                anchors.margins: 14
                spacing: 10

                EditorText {
                    text: "방해금지는 데스크톱마다 켜고 끄는 방법이 달라서 스크립트로 켜고 꺼요. 스크립트 폴더에 아래 이름으로 실행 파일을 두 개 만들어 주세요. 첫 줄은 ‘#!/bin/sh’로 쓰고 실행 권한을 주세요. GNOME에서는 켜기 파일에 ‘gsettings set org.gnome.desktop.notifications show-banners false’, 끄기 파일에 ‘gsettings set org.gnome.desktop.notifications show-banners true’ 한 줄이면 돼요."
                }
                Repeater {
                    model: links.focusScripts
                    RowLayout {
                        objectName: "focusScript_" + index
                        spacing: 8
                        Layout.fillWidth: true
                        SymbolIcon {
                            objectName: "focusMark"
                            property bool found: modelData.found
                            name: found ? "checkmark.circle.fill" : "circle"
                            size: 18
                            color: found ? Palette.green : Palette.secondary
                        }
                        Text {
                            objectName: "focusName"
                            // The mark is read out as the text's checked state: a script has this name.
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            Accessible.checkable: true
                            Accessible.checked: modelData.found
                            text: modelData.name
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Palette.primary
                            Layout.fillWidth: true
                        }
                        PillButtonStyle {
                            text: "이름 복사"
                            compact: true
                            Accessible.description: modelData.name
                            onClicked: links.copyName(modelData.name)
                        }
                    }
                }
                RowLayout {
                    spacing: 8
                    PillButtonStyle {
                        text: "다시 확인"
                        compact: true
                        onClicked: links.scripts.reload()
                    }
                    PillButtonStyle {
                        text: "스크립트 폴더 열기"
                        compact: true
                        onClicked: links.openScriptsFolder()
                    }
                }
            }
        }
    }
}
