import Rizovo
import QtQuick

// A symbol drawn at 80 % of `size`, centred in a size × size frame, tinted by the image provider. Decorative:
// hidden from assistive technology (the control it sits in carries the name).
Item {
    id: root
    Accessible.ignored: true
    property string name
    property real size: 22
    property color color: Palette.primary

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.centerIn: parent
        width: Math.round(root.size * 0.8)
        height: width
        sourceSize: Qt.size(width, height)
        source: root.name.length > 0
                ? "image://symbol/" + root.name + "?color=" + encodeURIComponent(root.color.toString()) : ""
        smooth: true
        cache: true
    }
}
