import Rizovo
import QtQuick
import QtQuick.Templates as T

// Four bars of growing height (6, 10, 14, 18), the first `level` of them strong. The help text
// ("신호 세기 -60 dBm" or "신호 없음") shows on hovering and is what assistive technology reads.
Row {
    id: root
    property int level: 0
    property string help: "신호 없음"

    spacing: 3
    Accessible.role: Accessible.StaticText
    Accessible.name: help
    T.ToolTip.text: help
    T.ToolTip.visible: hover.hovered
    T.ToolTip.delay: 500

    HoverHandler { id: hover }

    Repeater {
        model: 4
        Rectangle {
            Accessible.ignored: true
            anchors.bottom: parent.bottom
            width: 4
            height: 6 + 4 * index
            radius: 1.5
            antialiasing: true
            color: Palette.fade(Palette.primary, index < root.level ? 0.75 : 0.15)
        }
    }
}
