import Rizovo
import QtQuick
import QtQuick.Layouts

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
    SegmentedPicker {
        objectName: "segments"
        name: root.title
        options: root.options
        selection: root.selection
        onActivated: (value) => root.activated(value)
    }
}
