import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The macro editor of the AI screen for `position`: the kind (text, web page, app), its input, "이 키에 연결"
// and, while the position holds a macro, "연결 해제". Typed input survives a change of kind and is dropped
// when the position changes.
ColumnLayout {
    id: root
    property int position: 1
    spacing: 14

    MacroEditorModel {
        id: macro
        objectName: "macroModel"
        services: bindingServices
        position: root.position
    }

    Text {
        objectName: "macroHeading"
        Accessible.role: Accessible.Heading
        Accessible.name: text
        text: macro.heading
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: Palette.primary
    }

    SegmentedPicker {
        objectName: "macroKindPicker"
        name: "매크로 종류"
        options: [{ value: "text", title: "텍스트 입력" }, { value: "url", title: "웹페이지 열기" },
                  { value: "app", title: "앱 열기" }]
        selection: macro.kind
        onActivated: (value) => macro.kind = value
    }

    component Explanation: Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font.pointSize: 12.5 * 0.75
        color: Palette.secondary
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }

    // Text
    ColumnLayout {
        visible: macro.kind === "text"
        spacing: 10
        Layout.fillWidth: true
        Explanation {
            Accessible.ignored: !parent.visible
            text: "키를 누르면 지금 커서가 있는 곳에 이 글자를 그대로 입력해요. 한글도 돼요."
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 130
            radius: 12
            color: Palette.surface
            border.width: textArea.activeFocus ? 2 : 1
            border.color: textArea.activeFocus ? Palette.fade(Palette.primary, 0.45) : Palette.fade(Palette.primary, 0.16)

            T.TextArea {
                id: textArea
                objectName: "macroText"
                anchors.fill: parent
                padding: 10
                wrapMode: TextEdit.Wrap
                font.pixelSize: 13
                color: Palette.primary
                selectByMouse: true
                Accessible.name: "입력할 텍스트"
                Accessible.ignored: macro.kind !== "text"
                // Two-way without a binding that an assignment would break (see the links screen's field).
                Component.onCompleted: text = macro.text
                onTextChanged: if (text !== macro.text) macro.text = text
                Connections {
                    target: macro
                    function onTextChanged() { if (textArea.text !== macro.text) textArea.text = macro.text }
                }
            }
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Text {
                text: "입력한 뒤 Enter 키도 누르기"
                font.pixelSize: 13
                color: Palette.primary
                Layout.fillWidth: true
            }
            Switch {
                objectName: "pressReturn"
                Accessible.name: "입력한 뒤 Enter 키도 누르기"
                Accessible.ignored: macro.kind !== "text"
                checked: macro.pressReturn
                onToggled: macro.pressReturn = checked
            }
        }
        Explanation {
            Accessible.ignored: !parent.visible
            text: "텍스트를 입력하려면 키 입력을 보낼 수 있어야 해요."
            font.pointSize: 11.5 * 0.75
        }
    }

    // Web page
    ColumnLayout {
        visible: macro.kind === "url"
        spacing: 10
        Layout.fillWidth: true
        Explanation {
            Accessible.ignored: !parent.visible
            text: "키를 누르면 기본 브라우저로 이 주소를 열어요."
        }
        TextFieldBox {
            id: urlField
            objectName: "macroUrl"
            name: "웹페이지 주소"
            Accessible.ignored: macro.kind !== "url"
            placeholderText: macro.urlPlaceholder
            Component.onCompleted: text = macro.url
            onTextChanged: if (text !== macro.url) macro.url = text
            Connections {
                target: macro
                function onUrlChanged() { if (urlField.text !== macro.url) urlField.text = macro.url }
            }
            Layout.fillWidth: true
        }
    }

    // Application
    ColumnLayout {
        visible: macro.kind === "app"
        spacing: 10
        Layout.fillWidth: true
        Explanation {
            Accessible.ignored: !parent.visible
            text: "키를 누르면 선택한 앱을 열어요."
        }
        ChosenItemRow {
            visible: parent.visible
            name: macro.appName
            icon: macro.appIcon
            emptyText: "선택된 앱 없음"
            PillButtonStyle {
                objectName: "macroChooseApp"
                text: "앱 선택…"
                Accessible.ignored: macro.kind !== "app"
                onClicked: chooserComponent.createObject(root).open()
            }
        }
    }

    RowLayout {
        spacing: 8
        PillButtonStyle {
            objectName: "macroConnect"
            text: "이 키에 연결"
            prominent: true
            enabled: macro.canConnect
            opacity: enabled ? (down ? 0.7 : 1) : 0.4
            onClicked: macro.connectMacro()
        }
        PillButtonStyle {
            objectName: "macroRemove"
            text: "연결 해제"
            destructive: true
            visible: macro.hasMacro
            Accessible.ignored: !visible
            onClicked: macro.remove()
        }
    }

    // Built when it opens and gone when it closes, like the links screen's.
    Component {
        id: chooserComponent
        ApplicationChooser {
            onChosen: (path) => macro.appPath = path
            onClosed: destroy()
        }
    }
}
