import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// The name of a remembered keypad with a pencil button that opens an inline editor; saving renames it
// through the keypad link (a blank name brings back the advertised one). `large` is the header's variant.
RowLayout {
    id: root
    property QtObject link
    property var deviceId
    property string displayName
    property bool large: false
    property bool editing: false
    property string draft: ""

    spacing: 8

    function save() {
        if (root.link)
            root.link.rename(root.deviceId, root.draft)
        root.editing = false
    }

    Text {
        objectName: "deviceName"
        visible: !root.editing
        Accessible.role: root.large ? Accessible.Heading : Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
        text: root.displayName
        font.family: root.large ? Palette.roundedFontFamily : Palette.fontFamily
        font.pixelSize: root.large ? 22 : 14
        font.weight: root.large ? Font.Bold : Font.DemiBold
        color: Palette.primary
        elide: Text.ElideRight
        Layout.maximumWidth: 420
    }

    // Icon only: named by its help text.
    T.Button {
        id: pencil
        objectName: "renameButton"
        visible: !root.editing
        hoverEnabled: true
        padding: 2
        Accessible.role: Accessible.Button
        Accessible.name: "이름 변경"
        Accessible.description: root.displayName
        Accessible.ignored: !visible
        Accessible.onPressAction: clicked()
        T.ToolTip.text: "이름 변경"
        T.ToolTip.visible: hovered
        T.ToolTip.delay: 500
        onClicked: {
            root.draft = root.displayName
            field.text = root.draft
            root.editing = true
            field.forceActiveFocus()
        }
        contentItem: SymbolIcon {
            name: "pencil"
            size: root.large ? 16 : 13
            color: Palette.secondary
        }
        background: Item {}
    }

    TextFieldBox {
        id: field
        objectName: "nameField"
        visible: root.editing
        name: "기기 이름"
        Accessible.ignored: !visible
        placeholderText: "기기 이름"
        onTextEdited: root.draft = text
        onAccepted: root.save()
        Keys.onEscapePressed: root.editing = false
        Layout.preferredWidth: 220
        Layout.maximumWidth: 220
        leftPadding: 8
        rightPadding: 8
    }

    PillButtonStyle {
        objectName: "saveNameButton"
        visible: root.editing
        Accessible.ignored: !visible
        text: "저장"
        prominent: true
        onClicked: root.save()
    }

    PillButtonStyle {
        objectName: "cancelNameButton"
        visible: root.editing
        Accessible.ignored: !visible
        text: "취소"
        onClicked: root.editing = false
    }
}
