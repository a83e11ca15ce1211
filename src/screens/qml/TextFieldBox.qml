import Rizovo
import QtQuick
import QtQuick.Templates as T

// A single-line text field with a rounded border. Named for assistive technology by `name` (its placeholder
// when none is given).
T.TextField {
    id: control
    property string name
    implicitWidth: 320
    implicitHeight: 32
    leftPadding: 10
    rightPadding: 10
    font.pixelSize: 13
    color: Palette.primary
    placeholderTextColor: Palette.tertiary
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter
    Accessible.name: name.length > 0 ? name : placeholderText

    background: Rectangle {
        Accessible.ignored: true
        radius: 7
        color: Palette.surface
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Palette.fade(Palette.primary, 0.45) : Palette.fade(Palette.primary, 0.16)
    }

    Text {
        Accessible.ignored: true
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        visible: control.text.length === 0 && !control.preeditText
    }
}
