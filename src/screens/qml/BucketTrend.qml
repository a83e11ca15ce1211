import Rizovo
import QtQuick
import QtQuick.Layouts

// Under a bucket's bar: the sparkline of its samples in the current limit window, in the bucket's colour, and
// the pace line when the pace reaches the limit before the reset. `trend` is the bucket's entry of the
// presenter's `trends` (undefined without a history: then nothing shows).
ColumnLayout {
    id: root
    property var trend
    property color color: Palette.ink
    readonly property string pace: trend && trend.pace ? trend.pace : ""

    visible: !!trend
    spacing: 4

    Sparkline {
        objectName: "bucketSparkline"
        Accessible.ignored: true
        Layout.fillWidth: true
        implicitHeight: 16
        points: root.trend ? root.trend.points : []
        color: root.color
    }
    Text {
        objectName: "paceText"
        visible: root.pace.length > 0
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
        text: root.pace
        elide: Text.ElideRight
        font.pixelSize: 11
        color: Palette.orange
    }
}
