import Rizovo
import QtQuick
import QtQuick.Templates as T

// A segmented picker: a group named `name` of one radio button per option. `options` is a list of
// { value, title }; `selection` is the selected value; picking a segment emits `activated(value)`. With a
// `fixedWidth`, the picker is that wide and the segments share it equally.
Rectangle {
    id: root
    property string name
    property var options: []
    property var selection
    property real fixedWidth: 0
    signal activated(var value)

    Accessible.role: Accessible.Grouping
    Accessible.name: root.name
    implicitWidth: fixedWidth > 0 ? fixedWidth : segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: 7
    color: Palette.fade(Palette.primary, 0.07)

    Row {
        id: segments
        anchors.centerIn: parent
        spacing: 2
        readonly property real sharedWidth: root.options.length > 0
            ? (root.fixedWidth - 4 - spacing * (root.options.length - 1)) / root.options.length : 0

        Repeater {
            model: root.options
            // A radio button because Qt Quick's controls report their own role, whatever `Accessible.role`
            // says.
            T.RadioButton {
                id: segment
                objectName: "segment_" + modelData.value
                readonly property bool selected: modelData.value === root.selection
                implicitWidth: label.implicitWidth + 20
                implicitHeight: label.implicitHeight + 8
                width: root.fixedWidth > 0 ? segments.sharedWidth : implicitWidth
                onClicked: root.activated(modelData.value)

                // The selection is the owner's to change: a click never flips `checked` by itself, it
                // only mirrors the selection (which the button reports to assistive technology).
                checkable: false
                checked: selected
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.title
                Accessible.checked: selected
                Accessible.onPressAction: if (enabled) clicked()
                Accessible.onToggleAction: if (enabled) clicked()

                background: Rectangle {
                    Accessible.ignored: true
                    radius: 5
                    color: segment.selected ? Palette.surface : "transparent"
                    border.width: segment.selected ? 0.5 : 0
                    border.color: Palette.fade(Palette.primary, 0.12)
                }
                contentItem: Text {
                    id: label
                    text: modelData.title
                    font.pixelSize: 12
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: Palette.primary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
