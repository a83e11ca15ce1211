import Rizovo
import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts

// The AI screen: pick a key, then a deck action (bound at once) or, in the macro mode, a macro. Its state
// lives in an AiScreenModel built with the view, so each visit starts in the deck mode at key 1.
Page {
    id: page
    title: "AI 기능 연결"
    subtitle: ai.subtitle

    AiScreenModel {
        id: ai
        objectName: "aiModel"
        services: bindingServices
    }

    ColumnLayout {
        spacing: 18
        Layout.fillWidth: true
        Layout.fillHeight: true

        SegmentedPicker {
            objectName: "modePicker"
            name: "연결 방식"
            fixedWidth: 220
            options: [{ value: "ai", title: "AI 기능" }, { value: "macro", title: "매크로" }]
            selection: ai.mode
            onActivated: (value) => ai.mode = value
        }

        RowLayout {
            spacing: 18
            Layout.fillWidth: true
            Layout.fillHeight: true

            KeySelectionCard {
                model: ai
                Layout.preferredWidth: 300
                Layout.alignment: Qt.AlignTop
            }

            Card {
                objectName: "aiEditor"
                padding: 18
                Layout.fillWidth: true
                Layout.fillHeight: true

                Flickable {
                    id: flick
                    clip: true
                    contentWidth: width
                    contentHeight: content.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    T.ScrollBar.vertical: ScrollBarStyle {
                        Accessible.ignored: flick.contentHeight <= flick.height
                        policy: flick.contentHeight > flick.height ? T.ScrollBar.AsNeeded : T.ScrollBar.AlwaysOff
                    }

                    Loader {
                        id: content
                        width: flick.width - 12
                        sourceComponent: ai.mode === "ai" ? deckList : macroEditor
                    }
                }
            }
        }
    }

    Component {
        id: deckList
        ColumnLayout {
            spacing: 18
            Repeater {
                model: ai.deckCategories
                ColumnLayout {
                    id: category
                    required property var modelData
                    spacing: 8
                    Layout.fillWidth: true

                    Text {
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        text: category.modelData.heading
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Palette.secondary
                    }
                    Repeater {
                        model: category.modelData.actions
                        CheckRow {
                            objectName: "deckRow_" + modelData.rawValue
                            symbol: modelData.symbol
                            title: modelData.title
                            detail: modelData.detail
                            marked: ai.markedAction === modelData.rawValue
                            Layout.fillWidth: true
                            onClicked: ai.bindAction(modelData.rawValue)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: macroEditor
        MacroEditorView {
            position: ai.selected
        }
    }
}
