import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// A setting row: a title and a segmented picker. `options` is a list of { value, title }; `selection` is the
// selected value; picking a segment emits `activated(value)`.
RowLayout {
    id: root
    property string title
    property var options: []
    property var selection
    signal activated(var value)

    Layout.fillWidth: true
    Layout.topMargin: 5
    Layout.bottomMargin: 5

    Text {
        text: root.title
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Palette.primary
    }

    Item { Layout.fillWidth: true }

    // A group named by the title, of one radio button per option.
    Rectangle {
        objectName: "segments"
        Accessible.role: Accessible.Grouping
        Accessible.name: root.title
        implicitWidth: segments.implicitWidth + 4
        implicitHeight: segments.implicitHeight + 4
        radius: 7
        color: Palette.fade(Palette.primary, 0.07)

        Row {
            id: segments
            anchors.centerIn: parent
            spacing: 2

            Repeater {
                model: root.options
                // A radio button because Qt Quick's controls report their own role, whatever `Accessible.role`
                // says.
                T.RadioButton {
                    id: segment
                    readonly property bool selected: modelData.value === root.selection
                    implicitWidth: label.implicitWidth + 20
                    implicitHeight: label.implicitHeight + 8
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
}
