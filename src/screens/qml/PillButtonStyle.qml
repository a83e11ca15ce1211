import Rizovo
import QtQuick
import QtQuick.Templates as T

// The capsule button of every screen. `prominent` (ink fill) wins over `destructive` (red); `compact` is smaller.
T.Button {
    id: control
    property bool prominent: false
    property bool destructive: false
    property bool compact: false
    readonly property color textColor: { Palette.dark; return Palette.pillText(prominent, destructive) }
    readonly property color fillColor: { Palette.dark; return Palette.pillBackground(prominent, destructive) }

    font.pointSize: (compact ? 11.5 : 13) * 0.75 // pixels at 96 dpi
    font.weight: Font.DemiBold
    leftPadding: compact ? 10 : 14
    rightPadding: leftPadding
    topPadding: compact ? 5 : 8
    bottomPadding: topPadding
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: down ? 0.7 : (enabled ? 1 : 0.45)
    hoverEnabled: true
    // Named by its label; a button without one (an icon) is named by its tool tip, the help text a sighted user
    // gets on hovering.
    Accessible.role: Accessible.Button
    Accessible.name: text.length > 0 ? text : T.ToolTip.text
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.textColor
        elide: Text.ElideNone
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        Accessible.ignored: true
        radius: height / 2
        color: control.fillColor
        antialiasing: true
    }
}
