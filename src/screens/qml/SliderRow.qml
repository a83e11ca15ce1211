import Rizovo
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T

// A setting row: a title, a 200-point slider over [from, to] with `step`, and the value with its unit.
// Moving the slider emits `moved(value)`.
RowLayout {
    id: root
    property string title
    property real value: 0
    property real from: 0
    property real to: 1
    property real step: 0
    property string unit
    /// A line under the title, e.g. where the setting applies; none when empty.
    property string note
    signal moved(real value)

    spacing: 12
    Layout.fillWidth: true
    Layout.topMargin: 5
    Layout.bottomMargin: 5

    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Text {
            text: root.title
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Palette.primary
            Layout.fillWidth: true
        }
        Text {
            objectName: "sliderNote"
            visible: root.note.length > 0
            text: root.note
            font.pixelSize: 11
            color: Palette.secondary
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }

    T.Slider {
        id: slider
        objectName: "slider"
        from: root.from
        to: root.to
        stepSize: root.step
        snapMode: root.step > 0 ? T.Slider.SnapAlways : T.Slider.NoSnap
        value: root.value
        implicitWidth: 200
        implicitHeight: 20
        // A drag or key emits `moved`; assistive technology sets `value` (or steps it) without one. Either way
        // the owner hears of a value that differs from the one it bound.
        onMoved: report()
        onValueChanged: report()

        function report() {
            if (value !== root.value)
                root.moved(value)
        }

        // The accessible value interface reads its bounds from these two names.
        readonly property real minimumValue: from
        readonly property real maximumValue: to
        Accessible.role: Accessible.Slider
        Accessible.name: root.title

        background: Rectangle {
            Accessible.ignored: true
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Palette.fade(Palette.primary, 0.12)
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Palette.ink
            }
        }
        handle: Rectangle {
            Accessible.ignored: true
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 18
            height: 18
            radius: 9
            color: "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.2)
        }
    }

    Text {
        objectName: "sliderValue"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: shell.formatNumber(root.value, root.unit)
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Palette.secondary
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: 58
    }
}
